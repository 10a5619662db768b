#include "processor/export/ExportThread.h"

#include "processor/PluginAudioProcessor.h"
#include "processor/export/MidiFileExport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <new>
#include <optional>

namespace Quorel::Plugin
{

namespace
{
constexpr int fileBufferBytes = 16384;
constexpr int fallbackBlockSize = 512;
// How long the render holds the message thread at a time, and leaves it free after: the message
// loop runs the messages it queued meanwhile and reads its other events (input, paints) then.
constexpr double messageThreadHoldMs = 8.0;
constexpr int messageThreadFreeMs = 2;
} // namespace

ExportThread::ExportThread (Parts p, const ExportSettings& s, ProgressCallback progressCallback,
                            FinishedCallback finishedCallback, FinishStep step) :
    juce::Thread ("Export Thread"),
    parts (p), owner (&p.processor), settings (s), progress (std::move (progressCallback)),
    finished (std::move (finishedCallback)), finishStep (std::move (step))
{
}

ExportThread::~ExportThread()
{
    stopThread (-1);
    cancelPendingUpdate();
}

int64_t ExportThread::renderLength (double lengthInQuarterNotes, double bpm, double sampleRate, int channels) noexcept
{
    if (!(bpm > 0.0) || !std::isfinite (bpm) || !(sampleRate > 0.0) || !(lengthInQuarterNotes >= 0.0) || channels <= 0)
        return -1;

    // One division last: a whole number of samples stays whole (60 / bpm first would leave 819000.0000000001).
    const double samples = std::ceil (lengthInQuarterNotes * 60.0 * sampleRate / bpm);
    if (!std::isfinite (samples) || samples * channels > (double) maxRenderSamples)
        return -1;
    return (int64_t) samples;
}

bool ExportThread::writeWavFile (const juce::AudioBuffer<float>& audio, int numSamples, double sampleRate,
                                 int bitsPerSample, const juce::File& target)
{
    const juce::TemporaryFile temporary (target);
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile(), fileBufferBytes);
        if (!stream->openedOk())
            return false;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
            stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bitsPerSample, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release(); // the writer owns it now

        if (numSamples > 0 && !writer->writeFromAudioSampleBuffer (audio, 0, numSamples))
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

void ExportThread::enterPrepareLock (juce::CriticalSection& prepareLock, std::atomic<int>& waiters)
{
    ++waiters;
    prepareLock.enter();
    --waiters;
}

void ExportThread::run()
{
    Outcome outcome;
    outcome.progress = progress;
    outcome.finished = finished;

    enterPrepareLock (parts.prepareLock, parts.prepareWaiters);
    const auto result = render (outcome);
    parts.rendering = false;

    // Asked to exit: the processor is being destroyed and nothing more happens.
    if (!result.has_value())
    {
        parts.prepareLock.exit();
        return;
    }

    // Before a host block runs again: the render's transport stops, a playing host is followed
    // again, and the processor runs in real time at the host's format, from silence.
    parts.transport.stop (::Quorel::Playback::Transport::StopSource::Host);
    parts.processor.setNonRealtime (false);
    if (const double hostRate = parts.hostSampleRate.load(); hostRate > 0.0)
    {
        outcome.sampleRate = hostRate;
        outcome.blockSize = parts.hostBlockSize.load();
    }
    if (outcome.sampleRate > 0.0 && outcome.blockSize > 0)
        parts.prepare (outcome.sampleRate, outcome.blockSize);
    parts.prepareLock.exit();

    outcome.result = *result;
    juce::MessageManager::callAsync (
        [processorOwner = owner, step = finishStep, outcome]
        {
            if (processorOwner.get() != nullptr && step != nullptr)
                step (outcome);
        });
}

std::optional<ExportThread::Result> ExportThread::render (Outcome& outcome)
{
    auto& processor = parts.processor;
    auto& transport = parts.transport;
    parts.rendering = true;

    outcome.sampleRate = processor.getCurrentSampleRate();
    outcome.blockSize = processor.getCurrentBlockSize();
    outcome.looping = transport.isLooping();
    const int channels = juce::jmax (1, processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    const int blockSize = outcome.blockSize > 0 ? outcome.blockSize : fallbackBlockSize;

    transport.setIsLooping (false);
    processor.setNonRealtime (true);

    // This thread holds the prepare lock, so no host block runs meanwhile. The render starts from
    // silence: the engines' voices end here and their notes at the first block.
    parts.prepare (settings.sampleRate, blockSize);

    double start = 0.0, length = 0.0;
    {
        // The model belongs to the message thread; the lock gives up when this thread must exit.
        const juce::MessageManagerLock messageThread (this);
        if (!messageThread.lockWasGained())
            return std::nullopt;

        outcome.position = transport.getCurrentPositionInQuarterNotes();
        outcome.playing = transport.isPlaying();

        if (settings.loopRange)
        {
            const auto [loopStart, loopEnd] = transport.getLoopPointsInQuarterNotes();
            length = (double) loopEnd - (double) loopStart;
            if (!(length > 0.0))
                return Result::nothingToExport;
            start = loopStart;
        }
        else if (auto* main = processor.getMainArrangement())
        {
            length = MidiFileExport::getContentEnd (*main) / MidiFileExport::ticksPerQuarterNote;
        }

        // A clip or chord preview would sound into the render.
        processor.getLivePlaybackEngine().requestStop (true);
        transport.stop (::Quorel::Playback::Transport::StopSource::User);
        transport.setTransportPosition (start);
        transport.start (::Quorel::Playback::Transport::startOffset);
    }
    // Applied now, so that the first rendered block already plays from the range start.
    transport.processPendingCommands();

    const auto total = renderLength (length, transport.getBpm(), settings.sampleRate, channels);
    if (total < 0)
        return Result::failed;

    juce::AudioBuffer<float> audio;
    try
    {
        audio.setSize (channels, (int) total);
        audio.clear();
    }
    catch (const std::bad_alloc&)
    {
        return Result::failed;
    }

    juce::MidiBuffer midi;
    float peak = 0.0f;

    for (int64_t position = 0; position < total;)
    {
        {
            // The blocks render holding the message thread, a few milliseconds at a time, so that
            // no edit, undo or restore runs while one renders and every engine renders it whole.
            const juce::MessageManagerLock messageThread (this);
            if (!messageThread.lockWasGained())
                return std::nullopt;
            if (parts.sessionReplaced.load())
                return Result::sessionChanged;

            const auto until = juce::Time::getMillisecondCounterHiRes() + messageThreadHoldMs;
            while (position < total && juce::Time::getMillisecondCounterHiRes() < until)
            {
                if (threadShouldExit())
                    return std::nullopt;

                const int count = (int) std::min<int64_t> (total - position, blockSize);
                juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), channels, (int) position, count);
                const bool rendered = parts.renderBlock (view, midi);
                midi.clear();
                if (!rendered)
                    break;

                if (!view.hasBeenCleared())
                    for (int channel = 0; channel < channels; ++channel)
                        peak = std::max (peak, view.getMagnitude (channel, 0, count));

                position += count;
                latestProgress.store ((float) std::min (1.0, (double) position / (double) total));
                triggerAsyncUpdate();
            }
        }

        // A block refused while a restore holds the state (the message thread was held inside it)
        // is rendered again once the restore is done, which ends the render.
        if (position < total)
            wait (messageThreadFreeMs);
    }

    if (settings.antiClip && peak > 1.0f)
        audio.applyGain (1.0f / peak);

    return writeWavFile (audio, (int) total, settings.sampleRate, settings.bitsPerSample, settings.outputFile)
               ? Result::written
               : Result::failed;
}

void ExportThread::handleAsyncUpdate()
{
    if (progress != nullptr)
        progress (latestProgress.load());
}

} // namespace Quorel::Plugin
