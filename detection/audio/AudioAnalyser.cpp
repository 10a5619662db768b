#include "detection/audio/AudioAnalyser.h"

#include <utility>

namespace Quorel::Core
{
AudioAnalyser::AudioAnalyser() :
    juce::Thread (threadName), liveEngine (std::make_unique<Analysis::AnalysisEngine> (true)),
    fileEngine (std::make_unique<Analysis::AnalysisEngine> (false))
{
    startTimer (timerIntervalMs);
}

AudioAnalyser::~AudioAnalyser()
{
    stopTimer();

    // A file read in progress sees the inactive engine, or the exit request, at its next block.
    liveEngine->setActive (false);
    fileEngine->setActive (false);

    signalThreadShouldExit();
    wakeAnalysisThread();
    stopThread (stopTimeoutMs);
}

void AudioAnalyser::prepare (double sampleRate, int blockSize)
{
    liveEngine->prepare (sampleRate, blockSize);
    startAnalysisThread();
}

void AudioAnalyser::startAnalysisThread()
{
    // Creating a thread allocates, so it is never done from the audio callback. Calling this while the
    // thread runs does nothing. Returning only once run has been entered keeps the thread's virtual call of
    // run clear of a destructor that follows at once.
    if (!threadShouldExit() && startThread())
        threadEntered.acquire();
}

//==============================================================================
void AudioAnalyser::processBlock (const juce::AudioBuffer<float>& mono) noexcept
{
    if (recordingChanged.exchange (false))
    {
        running.store (recordingRequested.load());
        liveEngine->requestReset();
    }

    const auto analysingFile = fileRequested.load();

    if (running.load())
    {
        // While a file is analysed, the input is not.
        if (!analysingFile && mono.getNumChannels() > 0 && mono.getNumSamples() > 0)
            liveEngine->writeFromAudioThread (mono.getReadPointer (0), mono.getNumSamples());

        wakeAnalysisThread();
    }
    else if (analysingFile)
    {
        wakeAnalysisThread();
    }
}

void AudioAnalyser::wakeAnalysisThread() noexcept
{
    if (!wakePending.exchange (true))
        wakeSignal.release();
}

void AudioAnalyser::waitForWork()
{
    wakeSignal.acquire();

    // An exchange rather than a store, so that this thread sees the samples written before the wake-up.
    wakePending.exchange (false);
}

//==============================================================================
void AudioAnalyser::setRecording (bool on)
{
    if (on == recordingRequested.load())
        return;

    liveEngine->takeResults();

    // One requested state rather than separate start and stop requests: off and on again before the next
    // block must leave detection on.
    recordingRequested.store (on);
    recordingChanged.store (true);
}

void AudioAnalyser::updateRecording (const Analysis::DetectionParameters& parameters)
{
    setRecording (parameters.isRecording (Analysis::DetectionParameters::detectAudio));
}

void AudioAnalyser::setThresholdIndex (int index) noexcept { liveEngine->setThresholdIndex (index); }

void AudioAnalyser::analyseFile (const juce::File& file)
{
    requestFile (file);

    // A stopped host, or a standalone application without an audio device, sends no blocks to wake it.
    startAnalysisThread();
    wakeAnalysisThread();
}

void AudioAnalyser::stopFileAnalysis()
{
    if (isAnalysingFile())
        requestFile ({});
}

void AudioAnalyser::requestFile (const juce::File& file)
{
    {
        const juce::ScopedLock guard (fileLock);
        filePath = file;
        ++requestedGeneration;
        fileRequested.store (true);

        // Chords of an earlier analysis still waiting for the timer would be taken for the first ones of
        // this analysis; this one replaces them anyway.
        fileEngine->takeResults();
    }

    replaceOnNextFileDelivery = true;
}

juce::File AudioAnalyser::getRequestedFile() const
{
    const juce::ScopedLock guard (fileLock);
    return filePath;
}

//==============================================================================
void AudioAnalyser::run()
{
    threadEntered.release();

    for (;;)
    {
        // Before the exit test, so that an accepted file always ends: asked to exit, it stops at its
        // first block.
        if (fileRequested.load())
            analyseQueuedFile();

        // Stepped even while live detection is off: without new samples the steps produce nothing.
        while (!threadShouldExit() && liveEngine->step())
        {
        }

        if (threadShouldExit())
            return;

        if (!fileRequested.load())
            waitForWork();
    }
}

void AudioAnalyser::analyseQueuedFile()
{
    juce::File file;
    std::uint32_t generation = 0;

    {
        const juce::ScopedLock guard (fileLock);
        file = filePath;
        generation = requestedGeneration.load();
        runningGeneration = generation;

        // What a replaced analysis emitted before it stopped is not this file's.
        fileEngine->takeResults();
    }

    auto result = Analysis::AnalysisEngine::FileResult::stopped;

    if (fileEngine->isActive() && file != juce::File())
    {
        try
        {
            result = fileEngine->analyseFile (
                file, [this, generation] { return threadShouldExit() || requestedGeneration.load() != generation; });
        }
        catch (...)
        {
            // The analysis ends here; whatever was emitted before stays.
            result = Analysis::AnalysisEngine::FileResult::unreadable;
        }
    }

    {
        // A newer request is analysed next, unless the thread is leaving. Done first: whoever sees the
        // request cleared sees the end raised too.
        const juce::ScopedLock guard (fileLock);

        if (requestedGeneration.load() != generation && !threadShouldExit())
            return;

        lastFileResult.store (result);
        fileDone.store (true);
        fileRequested.store (false);
    }

    liveEngine->reset (true, true, true);
}

//==============================================================================
void AudioAnalyser::timerCallback()
{
    // Read before the results: once it is set, every chord of the ended analysis is in the queue, so the
    // end is reported after the last of them.
    const auto fileEnded = fileDone.exchange (false);

    std::vector<ChordPtr> fileChords;

    {
        const juce::ScopedLock guard (fileLock);
        fileChords = fileEngine->takeResults();

        // Chords of an analysis that a newer request replaces, before the thread has moved on to it.
        if (runningGeneration != requestedGeneration.load())
            fileChords.clear();
    }

    if (!fileChords.empty())
    {
        const auto replaceAll = std::exchange (replaceOnNextFileDelivery, false);
        onChordsDetected (replaceAll, fileChords);
    }

    if (fileEnded)
        onFileAnalysisFinished();

    const auto liveChords = liveEngine->takeResults();

    // Chords the thread found after detection was switched off are not written either.
    if (!liveChords.empty() && fileChords.empty() && recordingRequested.load())
        onChordsDetected (false, liveChords);
}

} // namespace Quorel::Core
