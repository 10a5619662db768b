#pragma once

#include "detection/DetectionParameters.h"
#include "detection/audio/AnalysisEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <semaphore>
#include <vector>

namespace Quorel::Core
{
namespace MusicTheory
{
class Chord;
}

/**
    Detects chords in the audio that reaches the plug-in's input and in audio files.

    Three threads share the work:
    - the audio thread (processBlock) copies the input's mono mix into the live engine's sample queue and
      wakes the analysis thread, without allocating, locking or logging;
    - the analysis thread "ESSENTIA_THREAD" runs every engine step and every file analysis;
    - the message thread runs a 100 ms timer that hands the emitted chords to onChordsDetected.

    The analysis thread is started by prepare or analyseFile, never by the audio thread.
*/
class AudioAnalyser : public juce::Thread, public juce::Timer
{
public:
    using ChordPtr = std::shared_ptr<MusicTheory::Chord>;

    static constexpr const char* threadName = "ESSENTIA_THREAD";
    static constexpr int timerIntervalMs = 100;
    static constexpr int stopTimeoutMs = 5000;

    /** The "detect_sensitivity" values (dB) in the order of the threshold indices. */
    static constexpr std::array<float, 8> sensitivityValues {-72.0f, -60.0f, -48.0f, -36.0f,
                                                             -24.0f, -12.0f, 0.0f,   12.0f};

    /** The threshold index of a "detect_sensitivity" value: the position of the listed value it matches
        within 0.1 dB, or 0 when it matches none. */
    static constexpr int thresholdIndexForSensitivity (float decibels) noexcept
    {
        for (size_t i = 0; i < sensitivityValues.size(); ++i)
            if (decibels - sensitivityValues[i] < 0.1f && sensitivityValues[i] - decibels < 0.1f)
                return (int) i;

        return 0;
    }

    /** Builds the live and the file engine and starts the timer. */
    AudioAnalyser();
    ~AudioAnalyser() override;

    /** Prepares the live engine for the host's rate and starts the analysis thread if it is not running.
        Called whenever the host prepares playback; never from the audio callback. */
    void prepare (double sampleRate, int blockSize);

    /** Audio thread, once per block, with the mono mix of the input: while live detection is on and no file
        is analysed, copies channel 0 into the live engine's sample queue (what does not fit is dropped),
        then wakes the analysis thread. */
    void processBlock (const juce::AudioBuffer<float>& mono) noexcept;

    /** Message thread: switches live detection; the next audio block applies the change and restarts the
        live engine's detection. Chords the timer has not taken yet are discarded. */
    void setRecording (bool on);

    /** Message thread: live detection records while "detect_rec" is on and "rec_modes" is "Detect Audio". */
    void updateRecording (const Analysis::DetectionParameters& parameters);

    /** The state the last setRecording asked for. */
    bool isRecording() const noexcept { return recordingRequested.load(); }

    /** Message thread: queues the file for analysis and wakes the analysis thread. A file queued or
        analysed before is replaced: its analysis stops at its next block, and none of its chords that
        the timer has not handed on yet are. The new file's chords replace the analysis arrangement's
        clips. */
    void analyseFile (const juce::File& file);

    /** Message thread: stops the file analysis that runs, as analyseFile would for a new file, without
        starting another. */
    void stopFileAnalysis();

    /** True from analyseFile until the last file asked for has ended. */
    bool isAnalysingFile() const noexcept { return fileRequested.load(); }

    /** The file last asked for (none after stopFileAnalysis). */
    juce::File getRequestedFile() const;

    /** How the last file analysis ended; meaningful once isAnalysingFile is false. */
    Analysis::AnalysisEngine::FileResult getLastFileResult() const noexcept { return lastFileResult.load(); }

    /** Selects the live silence threshold (see thresholdIndexForSensitivity); kept across resets. */
    void setThresholdIndex (int index) noexcept;

    /** Message thread, every timerIntervalMs: hands on the file engine's chords, then the live engine's. */
    void timerCallback() override;

    const Analysis::AnalysisEngine& getLiveEngine() const noexcept { return *liveEngine; }
    const Analysis::AnalysisEngine& getFileEngine() const noexcept { return *fileEngine; }

protected:
    /** Message thread: chords emitted by an engine, in order; they belong to the receiver. replaceAll is
        true for the first delivery of each file analysis, whose chords replace everything written before. */
    virtual void onChordsDetected (bool replaceAll, const std::vector<ChordPtr>& chords) = 0;

    /** Message thread: once after each file analysis has ended, after its last chords were delivered. */
    virtual void onFileAnalysisFinished() {}

private:
    void run() override;
    void analyseQueuedFile();
    void requestFile (const juce::File& file);
    void startAnalysisThread();
    void wakeAnalysisThread() noexcept;
    void waitForWork();

    std::unique_ptr<Analysis::AnalysisEngine> liveEngine;
    std::unique_ptr<Analysis::AnalysisEngine> fileEngine;

    // Live detection on or off as the audio thread applies it, and as the message thread last asked for.
    std::atomic<bool> running {false};
    std::atomic<bool> recordingRequested {false};
    std::atomic<bool> recordingChanged {false};

    std::atomic<bool> fileRequested {false};
    std::atomic<bool> fileDone {false};
    std::atomic<Analysis::AnalysisEngine::FileResult> lastFileResult {Analysis::AnalysisEngine::FileResult::finished};

    // Each request counts one up; an analysis stops once the count moves past its own. The file
    // engine's results are taken under the file lock by the timer and, when an analysis starts, by the
    // analysis thread, which drops what a replaced analysis left.
    std::atomic<std::uint32_t> requestedGeneration {0};
    std::uint32_t runningGeneration = 0;
    juce::File filePath;
    juce::CriticalSection fileLock;

    // Message thread only: the next file chords are the first of their analysis.
    bool replaceOnNextFileDelivery = false;

    // The framework's thread event takes a mutex to signal, which the audio thread must not do; posting this
    // semaphore does not. The flag keeps at most one post outstanding.
    std::binary_semaphore wakeSignal {0};
    std::atomic<bool> wakePending {false};

    std::binary_semaphore threadEntered {0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioAnalyser)
};

} // namespace Quorel::Core
