#include "processor/audio/AudioCallback.h"

#include "detection/audio/AudioAnalyserImpl.h"
#include "detection/midi/MidiAnalyser.h"
#include "playback/engine/PlaybackEngineManager.h"
#include "playback/live/LivePlaybackEngine.h"
#include "playback/live/MidiSequenceRecorder.h"
#include "playback/live/MidiTrackRecorder.h"
#include "playback/metronome/Metronome.h"
#include "processor/Edition.h"
#include "processor/PluginAudioProcessor.h"
#include "processor/export/AudioExport.h"
#include "processor/parameters/ParameterManager.h"
#include "processor/recording/LiveInputRouting.h"
#include "sequencer/model/Project.h"

#include <algorithm>
#include <optional>

namespace Quorel::Plugin
{

AudioCallback::AudioCallback (Parts partsToUse) : parts (partsToUse)
{
    for (int channel = 1; channel <= 16; ++channel)
        releaseEveryKey.addEvent (juce::MidiMessage::allNotesOff (channel), 0);
}

void AudioCallback::prepare (double newSampleRate, int maximumBlockSize)
{
    auto& processor = parts.processor;
    const int channels = juce::jmax (processor.getMainBusNumInputChannels(), processor.getMainBusNumOutputChannels());
    sampleRate.store (newSampleRate);
    blockSize.store (maximumBlockSize);

    levels.prepare (channels, maximumBlockSize);
    bypassScratch.setSize (channels, maximumBlockSize);
    parts.audioAnalyser.prepare (newSampleRate, maximumBlockSize);
    parts.transport.setSampleRate (newSampleRate);
    parts.midiCapture.setSampleRate (newSampleRate);
    parts.trackRecorder.getRecorder().setSampleRate (newSampleRate);
    parts.metronome.setSampleRate (newSampleRate);
    parts.liveEngine.prepareToPlay (newSampleRate);
    parts.metronome.setMode (::Quorel::Playback::Metronome::countInOnly);

    {
        const std::lock_guard<std::mutex> lock (parts.engineMutex);
        if (parts.engines != nullptr)
            parts.engines->prepareToPlay (newSampleRate, maximumBlockSize, processor.getMainBusNumOutputChannels());
        preparedBlockSize = maximumBlockSize;
    }
    engineNotesOffPending = true;
}

void AudioCallback::prepareEngines (::Quorel::Playback::PlaybackEngineManager& fresh) const
{
    if (preparedBlockSize > 0)
        fresh.prepareToPlay (sampleRate.load(), preparedBlockSize, parts.processor.getMainBusNumOutputChannels());
}

::Quorel::Playback::Transport::BlockPosition AudioCallback::runTransport (int numSamples) noexcept
{
    const bool followHost = parts.processor.isSyncToDawEnabled();
    auto* hostPlayHead = parts.standalone ? nullptr : parts.processor.getPlayHead();

    std::optional<juce::AudioPlayHead::PositionInfo> hostPosition;
    if (hostPlayHead != nullptr)
        if (const auto position = hostPlayHead->getPosition())
            hostPosition = *position;

    if (hostPlayHead != nullptr)
    {
        // The own record carries only the host's tempo and meter.
        const auto bpm = hostPosition.has_value() ? hostPosition->getBpm() : juce::Optional<double>();
        const auto signature = hostPosition.has_value() ? hostPosition->getTimeSignature()
                                                        : juce::Optional<juce::AudioPlayHead::TimeSignature>();
        internalPosition.setBpm (bpm);
        internalPosition.setTimeSignature (signature);
    }

    std::optional<juce::AudioPlayHead::PositionInfo> blockPosition;
    if (hostPlayHead != nullptr && followHost)
    {
        blockPosition = hostPosition;
        if (blockPosition.has_value() && parts.audioExport.isRendering())
            blockPosition->setIsPlaying (false);
    }
    else
    {
        blockPosition = internalPosition;
    }

    ::Quorel::Playback::Transport::BlockPosition block;
    if (parts.audioExport.isRendering())
    {
        block = parts.transport.processBlock (blockPosition, numSamples, true);
        parts.transport.processPendingCommands();
    }
    else
    {
        parts.transport.processPendingCommands();
        block = parts.transport.processBlock (blockPosition, numSamples, true);
    }

    const auto signature = parts.transport.getTimeSignature();
    parts.project.setTransportState (parts.transport.getBpm(), (unsigned int) std::max (signature.numerator, 0),
                                     (unsigned int) std::max (signature.denominator, 0));
    return block;
}

void AudioCallback::refuseBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    if (!parts.edition.passesAudioThrough() && !buffer.hasBeenCleared())
        buffer.clear();
    midi.clear();
}

void AudioCallback::processBypassedBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                          Engines* engines) noexcept
{
    // Detection, recording and the transport pause; the input's MIDI goes nowhere.
    midi.clear();

    if (!bypassReleased)
    {
        // The first bypassed block lets every sounding note go, so that the MIDI output ends its
        // notes and none hangs when the bypass ends.
        bypassReleased = true;
        engineNotesOffPending = true;
        // The keys held now are let go where the input is followed: their note-offs arrive while
        // bypassed and are never heard, so detection would join them to the chord after the bypass.
        parts.keyboardState.processNextMidiBuffer (releaseEveryKey, 0, buffer.getNumSamples(), false);
        parts.midiAnalyser.processBlock (releaseEveryKey);
        // The engines render one block more, in which their notes end; only its MIDI leaves the
        // plug-in. The audio edition renders it aside, so that its input passes unchanged.
        const int numSamples = buffer.getNumSamples();
        if (!parts.edition.passesAudioThrough())
        {
            buffer.clear();
            renderEngines (buffer, midi, runTransport (numSamples), engines);
        }
        else if (numSamples <= bypassScratch.getNumSamples())
        {
            juce::AudioBuffer<float> aside (bypassScratch.getArrayOfWritePointers(), bypassScratch.getNumChannels(),
                                            numSamples);
            aside.clear();
            renderEngines (aside, midi, runTransport (numSamples), engines);
        }
    }

    // The audio edition passes its input through unchanged; the instrument is silent.
    if (!parts.edition.passesAudioThrough())
        buffer.clear();
    levels.storeOutput (buffer);
}

void AudioCallback::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    // A thread waiting for the prepare lock gets it at the end of the block in progress.
    if (parts.audioExport.isWaitingForPrepareLock())
    {
        refuseBlock (buffer, midi);
        return;
    }
    const juce::ScopedTryLock state (parts.stateLock);
    if (!state.isLocked())
    {
        refuseBlock (buffer, midi);
        return;
    }
    const juce::ScopedTryLock prepare (parts.prepareLock);
    if (!prepare.isLocked())
    {
        refuseBlock (buffer, midi);
        return;
    }

    // While the message thread replaces the manager the block goes on without the engines.
    const std::unique_lock<std::mutex> engines (parts.engineMutex, std::try_to_lock);
    renderBlock (buffer, midi, engines.owns_lock() ? parts.engines.get() : nullptr);
}

bool AudioCallback::renderExportBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    const juce::ScopedTryLock state (parts.stateLock);
    if (!state.isLocked())
        return false;

    // Another thread holds the engine lock only to copy the pointer.
    const std::lock_guard<std::mutex> engines (parts.engineMutex);
    if (parts.engines == nullptr)
        return false;

    renderBlock (buffer, midi, parts.engines.get());
    return true;
}

void AudioCallback::renderBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, Engines* engines) noexcept
{
    const int numSamples = buffer.getNumSamples();

    if (allNotesOffRequested.exchange (false))
    {
        midi.clear();
        for (int channel = 1; channel <= 16; ++channel)
            midi.addEvent (juce::MidiMessage::allNotesOff (channel), 0);
        // The block's MIDI may go to the armed track alone: every engine is told directly.
        engineNotesOffPending = true;
    }

    const juce::ScopedNoDenormals noDenormals;

    parts.parameters.processPendingChanges();

    if (hostBypassed.load())
    {
        processBypassedBlock (buffer, midi, engines);
        return;
    }
    bypassReleased = false;

    if (buffer.getNumChannels() > 0 && !parts.processor.isNonRealtime())
        if (const auto* mix = levels.mixInput (buffer))
            parts.audioAnalyser.processBlock (*mix);

    if (!parts.edition.passesAudioThrough())
        buffer.clear();

    const auto transportBlock = runTransport (numSamples);

    // An export renders the arrangement alone: keys held on screen and previews stay out of it
    // (a preview asked for meanwhile starts after it), and detection hears nothing of it.
    if (!parts.audioExport.isRendering())
    {
        parts.keyboardState.processNextMidiBuffer (midi, 0, numSamples, true);
        parts.midiAnalyser.processBlock (midi);
        playLive (midi, numSamples, transportBlock, engines);
    }

    // The take and the metronome follow what the live engine plays: keys-lock remaps and bound
    // chords in, zone keys out.
    recordAndClick (buffer, midi, numSamples, transportBlock);

    // Only the playback engines produce MIDI output.
    renderEngines (buffer, midi, transportBlock, engines);

    levels.storeOutput (buffer);

    parts.midiCapture.capture (midi, numSamples);
}

void AudioCallback::renderEngines (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                   const ::Quorel::Playback::Transport::BlockPosition& block, Engines* engines) noexcept
{
    if (engines == nullptr)
    {
        midi.clear();
        return;
    }

    if (engineNotesOffPending)
    {
        engines->requestAllNotesOff();
        engineNotesOffPending = false;
    }

    if (const auto armed = parts.liveInput.trackForBlock(); armed != 0 && !midi.isEmpty())
    {
        engines->forwardLiveMidiToTrack (armed, midi);
        midi.clear();
    }

    engines->setPlaybackPosition (parts.transport.getPositionInfo(), block);
    engines->processBlock (buffer, midi);
    midi.clear();
    midi.addEvents (engines->getMidiOutputBuffer(), 0, -1, 0);
}

void AudioCallback::playLive (juce::MidiBuffer& midi, int numSamples,
                              const ::Quorel::Playback::Transport::BlockPosition& block, Engines* engines) noexcept
{
    parts.liveEngine.setPlaybackPosition (parts.transport.getPositionInfo());
    parts.liveEngine.processBlock (numSamples, midi, block, engines);
}

void AudioCallback::recordAndClick (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int numSamples,
                                    const ::Quorel::Playback::Transport::BlockPosition& block) noexcept
{
    const double bpm = parts.transport.getBpm();
    parts.midiCapture.setBpm (bpm);
    parts.trackRecorder.getRecorder().setBpm (bpm);

    parts.trackRecorder.processBlock (midi, numSamples, block);
    parts.metronome.process (buffer, numSamples, block);
}

} // namespace Quorel::Plugin
