#pragma once

#include "processor/export/ExportSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <optional>

namespace Quorel::Playback
{
class Transport;
}

namespace Quorel::Plugin
{

class PluginAudioProcessor;

/** Renders the main arrangement to a WAV file through the processor's own audio callback.

    While it renders it holds the processor's prepare lock, so host blocks are refused, and it
    renders the blocks itself as fast as it can, holding the message thread a few milliseconds at
    a time: no edit, undo or restore runs while a block renders, so every block is rendered whole.
    A restore that replaces the session meanwhile ends the render with sessionChanged, and nothing
    is written. Every wait for the message thread gives up when the thread is asked to exit, which
    only the processor's destruction does; nothing is written then, and the end step is not
    called. The file is written to a temporary file beside the target and moved over it.
*/
class ExportThread : public juce::Thread, private juce::AsyncUpdater
{
public:
    using ProgressCallback = std::function<void (float)>;

    enum class Result
    {
        written,
        /** An empty loop range: nothing rendered, no file. */
        nothingToExport,
        /** No usable tempo, no memory for the render, or the file could not be written. */
        failed,
        /** A restore replaced the session while it rendered: nothing written. */
        sessionChanged
    };

    using FinishedCallback = std::function<void (Result)>;

    /** What the end steps on the message thread restore and report. */
    struct Outcome
    {
        Result result = Result::failed;
        /** The format the render was prepared again at, at its end. */
        double sampleRate = 0.0;
        int blockSize = 0;
        bool looping = false;
        /** The transport's position and play state when the export started. */
        double position = 0.0;
        bool playing = false;
        ProgressCallback progress;
        FinishedCallback finished;
    };

    /** The end steps, posted to the message thread while the processor lives. */
    using FinishStep = std::function<void (const Outcome&)>;

    /** What the render drives and holds. */
    struct Parts
    {
        PluginAudioProcessor& processor;
        ::Quorel::Playback::Transport& transport;
        /** Held for the whole render. */
        juce::CriticalSection& prepareLock;
        /** Counts the threads waiting for prepareLock: host blocks give way to them. */
        std::atomic<int>& prepareWaiters;
        /** True while the render runs, written under prepareLock. */
        bool& rendering;
        /** Set on the message thread by a restore. */
        const std::atomic<bool>& sessionReplaced;
        /** The host's last asked-for rate and block size, 0 before the first. */
        const std::atomic<double>& hostSampleRate;
        const std::atomic<int>& hostBlockSize;
        /** Prepares every part a block drives; the caller holds prepareLock. */
        std::function<void (double sampleRate, int blockSize)> prepare;
        /** Renders one block whole, or nothing and false while it cannot (a restore under way). */
        std::function<bool (juce::AudioBuffer<float>&, juce::MidiBuffer&)> renderBlock;
    };

    /** Enters the lock once the block in progress ends: the waiter is counted, and host blocks that
        see the count give way, so that a host rendering back to back cannot keep the lock. */
    static void enterPrepareLock (juce::CriticalSection& prepareLock, std::atomic<int>& waiters);

    /** The render is held in memory: beyond this many samples over all channels (2 GiB) it is
        refused. */
    static constexpr int64_t maxRenderSamples = int64_t (1) << 29;

    ExportThread (Parts parts, const ExportSettings& settings, ProgressCallback progress, FinishedCallback finished,
                  FinishStep finishStep);
    ~ExportThread() override;

    void run() override;

    /** The samples per channel a render of lengthInQuarterNotes at bpm takes, or -1 when the tempo
        is not positive or the render of all channels would exceed maxRenderSamples. */
    static int64_t renderLength (double lengthInQuarterNotes, double bpm, double sampleRate, int channels) noexcept;

    /** Writes the first numSamples samples of every channel as a WAV file, through a temporary
        file that then replaces the target. */
    static bool writeWavFile (const juce::AudioBuffer<float>& audio, int numSamples, double sampleRate,
                              int bitsPerSample, const juce::File& target);

private:
    /** Empty when the thread was asked to exit. */
    std::optional<Result> render (Outcome& outcome);
    void handleAsyncUpdate() override;

    const Parts parts;
    // Made on the message thread, where the processor's weak-reference master lives.
    const juce::WeakReference<PluginAudioProcessor> owner;
    const ExportSettings settings;
    ProgressCallback progress;
    FinishedCallback finished;
    const FinishStep finishStep;
    std::atomic<float> latestProgress {0.0f};

    JUCE_DECLARE_NON_COPYABLE (ExportThread)
};

} // namespace Quorel::Plugin
