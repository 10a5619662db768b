#include "processor/export/AudioExport.h"

#include "playback/Transport.h"
#include "processor/PluginAudioProcessor.h"
#include "sequencer/observers/ScopedObserver.h"

namespace Quorel::Plugin
{

/** Told of every restore while an export runs: the session the export started on is gone. */
struct AudioExport::SessionWatch : PluginAudioProcessor::Observer
{
    SessionWatch (PluginAudioProcessor& processor, std::atomic<bool>& flag) :
        replaced (flag), registration (*this, processor)
    {
    }

    void stateRestored() override { replaced.store (true); }

    std::atomic<bool>& replaced;
    const Core::Sequencer::ScopedObserver<SessionWatch, PluginAudioProcessor> registration;
};

AudioExport::AudioExport (PluginAudioProcessor& p, ::Quorel::Playback::Transport& t, juce::CriticalSection& lock,
                          Rendering steps) :
    processor (p),
    transport (t), prepareLock (lock), renderingSteps (std::move (steps))
{
}

AudioExport::~AudioExport() { stop(); }

void AudioExport::setHostFormat (double sampleRate, int blockSize) noexcept
{
    hostBlockSize.store (blockSize);
    hostSampleRate.store (sampleRate);
}

bool AudioExport::start (const ExportSettings& settings, ExportThread::ProgressCallback progress,
                         ExportThread::FinishedCallback finished)
{
    if (running)
        return false;

    // The last export has reported its end; its thread may still be returning from its run.
    thread.reset();

    const bool supportedFormat =
        settings.bitsPerSample == 16 || settings.bitsPerSample == 24 || settings.bitsPerSample == 32;
    if (!supportedFormat || !(settings.sampleRate > 0.0) || !(transport.getBpm() > 0.0))
        return false;

    sessionReplaced.store (false);
    sessionWatch = std::make_unique<SessionWatch> (processor, sessionReplaced);
    thread = std::make_unique<ExportThread> (
        ExportThread::Parts {processor, transport, prepareLock, prepareWaiters, rendering, sessionReplaced,
                             hostSampleRate, hostBlockSize, renderingSteps.prepare, renderingSteps.renderBlock},
        settings, std::move (progress), std::move (finished),
        [this] (const ExportThread::Outcome& outcome) { finish (outcome); });
    running = thread->startThread (juce::Thread::Priority::high);
    if (!running)
        sessionWatch.reset();
    return running;
}

void AudioExport::stop()
{
    thread.reset();
    sessionWatch.reset();
}

void AudioExport::finish (const ExportThread::Outcome& outcome)
{
    using Transport = ::Quorel::Playback::Transport;
    sessionWatch.reset();

    if (outcome.progress != nullptr)
        outcome.progress (1.0f);

    // A restore during the export set the loop of the session it brought.
    if (outcome.result != ExportThread::Result::sessionChanged)
        transport.setIsLooping (outcome.looping);
    transport.setTransportPosition (outcome.position);
    if (outcome.playing)
        transport.start (Transport::startOffset);

    // The render's end prepared the host's format; a host prepare refused after that is made now.
    const double rate = hostSampleRate.load();
    const int blockSize = hostBlockSize.load();
    if (rate > 0.0 && blockSize > 0 && (rate != outcome.sampleRate || blockSize != outcome.blockSize))
    {
        ExportThread::enterPrepareLock (prepareLock, prepareWaiters);
        renderingSteps.prepare (rate, blockSize);
        prepareLock.exit();
    }

    running = false;

    if (outcome.finished != nullptr)
        outcome.finished (outcome.result);
}

} // namespace Quorel::Plugin
