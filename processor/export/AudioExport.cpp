#include "processor/export/AudioExport.h"

#include "playback/Transport.h"
#include "processor/PluginAudioProcessor.h"

namespace Quorel::Plugin
{

AudioExport::AudioExport (PluginAudioProcessor& p, ::Quorel::Playback::Transport& t, juce::CriticalSection& lock) :
    processor (p), transport (t), prepareLock (lock)
{
}

AudioExport::~AudioExport() { stop(); }

bool AudioExport::start (const ExportSettings& settings, ExportThread::ProgressCallback progress,
                         ExportThread::FinishedCallback finished)
{
    if (running || (thread != nullptr && thread->isThreadRunning()))
        return false;

    const bool supportedFormat =
        settings.bitsPerSample == 16 || settings.bitsPerSample == 24 || settings.bitsPerSample == 32;
    if (!supportedFormat || !(settings.sampleRate > 0.0) || !(transport.getBpm() > 0.0))
        return false;

    thread = std::make_unique<ExportThread> (ExportThread::Parts {processor, transport, prepareLock, rendering},
                                             settings, std::move (progress), std::move (finished),
                                             [this] (const ExportThread::Outcome& outcome) { finish (outcome); });
    running = thread->startThread (juce::Thread::Priority::high);
    return running;
}

void AudioExport::stop() { thread.reset(); }

void AudioExport::finish (const ExportThread::Outcome& outcome)
{
    if (outcome.progress != nullptr)
        outcome.progress (1.0f);

    transport.stop (::Quorel::Playback::Transport::StopSource::User);
    transport.setIsLooping (outcome.looping);
    processor.setNonRealtime (false);

    if (outcome.sampleRate > 0.0 && outcome.blockSize > 0)
        processor.prepareToPlay (outcome.sampleRate, outcome.blockSize);

    running = false;

    if (outcome.finished != nullptr)
        outcome.finished (outcome.result);
}

} // namespace Quorel::Plugin
