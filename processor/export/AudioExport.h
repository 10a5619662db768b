#pragma once

#include "processor/export/ExportSettings.h"
#include "processor/export/ExportThread.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

namespace Quorel::Playback
{
class Transport;
}

namespace Quorel::Plugin
{

class PluginAudioProcessor;

/** Starts the audio export of the main arrangement on its own thread and runs its last steps on the
    message thread: one export at a time. Message thread, but where marked.
*/
class AudioExport
{
public:
    /** What the processor's audio callback does for the export. */
    struct Rendering
    {
        /** Prepares every part a block drives; the caller holds the prepare lock. */
        std::function<void (double sampleRate, int blockSize)> prepare;
        /** One block of the render, whole, or nothing and false while it cannot be rendered. */
        std::function<bool (juce::AudioBuffer<float>&, juce::MidiBuffer&)> renderBlock;
    };

    /** processor is the one rendered; prepareLock is the one the audio callback and prepareToPlay
        try-enter. */
    AudioExport (PluginAudioProcessor& processor, ::Quorel::Playback::Transport& transport,
                 juce::CriticalSection& prepareLock, Rendering rendering);
    ~AudioExport();

    /** Starts rendering to a WAV file. False, and nothing started, while an export runs, for a bit
        depth other than 16, 24 or 32, or when the rate or the tempo is not positive. */
    bool start (const ExportSettings& settings, ExportThread::ProgressCallback progress,
                ExportThread::FinishedCallback finished);

    /** An export has started and its end steps have not yet run. */
    bool isRunning() const noexcept { return running; }

    /** The export thread is rendering; read and written only under the prepare lock. */
    bool isRendering() const noexcept { return rendering; }

    /** A thread of the export waits for the prepare lock: a block gives way to it; any thread. */
    bool isWaitingForPrepareLock() const noexcept { return prepareWaiters.load() > 0; }

    /** The rate and block size the host asked for last, which an export's end prepares again at,
        though the export held the lock when the host asked; any thread. */
    void setHostFormat (double sampleRate, int blockSize) noexcept;

    /** A running export gives up its waits and its thread ends; nothing is written then. */
    void stop();

private:
    struct SessionWatch;

    /** The export's last steps, after its thread has left the prepare lock. */
    void finish (const ExportThread::Outcome& outcome);

    PluginAudioProcessor& processor;
    ::Quorel::Playback::Transport& transport;
    juce::CriticalSection& prepareLock;
    const Rendering renderingSteps;
    std::unique_ptr<ExportThread> thread;
    std::unique_ptr<SessionWatch> sessionWatch;
    std::atomic<bool> sessionReplaced {false};
    std::atomic<int> prepareWaiters {0};
    std::atomic<double> hostSampleRate {0.0};
    std::atomic<int> hostBlockSize {0};
    bool running = false;
    bool rendering = false;

    JUCE_DECLARE_NON_COPYABLE (AudioExport)
};

} // namespace Quorel::Plugin
