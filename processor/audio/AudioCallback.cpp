#include "processor/audio/AudioCallback.h"

#include "detection/audio/AudioAnalyserImpl.h"
#include "playback/engine/PlaybackEngineManager.h"
#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Project.h"

#include <algorithm>
#include <optional>

namespace Quorel::Plugin
{

AudioCallback::AudioCallback (PluginAudioProcessor& owner) : p (owner)
{
    for (int channel = 1; channel <= 16; ++channel)
        releaseEveryKey.addEvent (juce::MidiMessage::allNotesOff (channel), 0);
}

void AudioCallback::prepare (int numChannels, int maximumBlockSize)
{
    bypassScratch.setSize (numChannels, maximumBlockSize);
}

::Quorel::Playback::Transport::BlockPosition AudioCallback::runTransport (int numSamples) noexcept
{
    const bool followHost = p.isSyncToDawEnabled();
    auto* hostPlayHead = p.standalone ? nullptr : p.getPlayHead();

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
        p.internalPosition.setBpm (bpm);
        p.internalPosition.setTimeSignature (signature);
    }

    std::optional<juce::AudioPlayHead::PositionInfo> blockPosition;
    if (hostPlayHead != nullptr && followHost)
    {
        blockPosition = hostPosition;
        if (blockPosition.has_value() && p.audioExport.isRendering())
            blockPosition->setIsPlaying (false);
    }
    else
    {
        blockPosition = p.internalPosition;
    }

    ::Quorel::Playback::Transport::BlockPosition block;
    if (p.audioExport.isRendering())
    {
        block = p.transport.processBlock (blockPosition, numSamples, true);
        p.transport.processPendingCommands();
    }
    else
    {
        p.transport.processPendingCommands();
        block = p.transport.processBlock (blockPosition, numSamples, true);
    }

    const auto signature = p.transport.getTimeSignature();
    p.project->setTransportState (p.transport.getBpm(), (unsigned int) std::max (signature.numerator, 0),
                                  (unsigned int) std::max (signature.denominator, 0));
    return block;
}

void AudioCallback::silenceRefusedBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    if (!buffer.hasBeenCleared())
        buffer.clear();
    midi.clear();
}

void AudioCallback::processBypassedBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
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
        p.keyboardState.processNextMidiBuffer (releaseEveryKey, 0, buffer.getNumSamples(), false);
        p.midiAnalyser.processBlock (releaseEveryKey);
        // The engines render one block more, in which their notes end; only its MIDI leaves the
        // plug-in. The audio edition renders it aside, so that its input passes unchanged.
        const int numSamples = buffer.getNumSamples();
        if (!p.edition.passesAudioThrough())
        {
            buffer.clear();
            renderEngines (buffer, midi, runTransport (numSamples));
        }
        else if (numSamples <= bypassScratch.getNumSamples())
        {
            juce::AudioBuffer<float> aside (bypassScratch.getArrayOfWritePointers(), bypassScratch.getNumChannels(),
                                            numSamples);
            aside.clear();
            renderEngines (aside, midi, runTransport (numSamples));
        }
    }

    // The audio edition passes its input through unchanged; the instrument is silent.
    if (!p.edition.passesAudioThrough())
        buffer.clear();
    p.levels.storeOutput (buffer);
}

void AudioCallback::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    const juce::ScopedTryLock state (p.stateLock);
    if (!state.isLocked())
    {
        silenceRefusedBlock (buffer, midi);
        return;
    }
    const juce::ScopedTryLock prepare (p.prepareLock);
    if (!prepare.isLocked())
    {
        silenceRefusedBlock (buffer, midi);
        return;
    }

    const int numSamples = buffer.getNumSamples();

    if (p.allNotesOffRequested.exchange (false))
    {
        midi.clear();
        for (int channel = 1; channel <= 16; ++channel)
            midi.addEvent (juce::MidiMessage::allNotesOff (channel), 0);
        // The block's MIDI may go to the armed track alone: every engine is told directly.
        engineNotesOffPending = true;
    }

    const juce::ScopedNoDenormals noDenormals;

    p.parameterManager.processPendingChanges();

    if (p.hostBypassed.load())
    {
        processBypassedBlock (buffer, midi);
        return;
    }
    bypassReleased = false;

    if (buffer.getNumChannels() > 0 && !p.isNonRealtime())
        if (const auto* mix = p.levels.mixInput (buffer))
            p.audioAnalyser->processBlock (*mix);

    if (!p.edition.passesAudioThrough())
        buffer.clear();

    const auto transportBlock = runTransport (numSamples);

    p.keyboardState.processNextMidiBuffer (midi, 0, numSamples, true);
    p.midiAnalyser.processBlock (midi);

    // The take and the metronome follow what the live engine plays: keys-lock remaps and bound
    // chords in, zone keys out.
    playLive (midi, numSamples, transportBlock);
    recordAndClick (buffer, midi, numSamples, transportBlock);

    // Only the playback engines produce MIDI output.
    renderEngines (buffer, midi, transportBlock);

    p.levels.storeOutput (buffer);

    p.midiCapture.capture (midi, numSamples);
}

void AudioCallback::renderEngines (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                   const ::Quorel::Playback::Transport::BlockPosition& block) noexcept
{
    const std::unique_lock<std::mutex> lock (p.engineManagerMutex, std::try_to_lock);

    if (!lock.owns_lock() || p.engineManager == nullptr)
    {
        midi.clear();
        return;
    }

    auto& engines = *p.engineManager;

    if (engineNotesOffPending)
    {
        engines.requestAllNotesOff();
        engineNotesOffPending = false;
    }

    if (const auto armed = p.liveInput.trackForBlock(); armed != 0 && !midi.isEmpty())
    {
        engines.forwardLiveMidiToTrack (armed, midi);
        midi.clear();
    }

    engines.setPlaybackPosition (p.transport.getPositionInfo(), block);
    engines.processBlock (buffer, midi);
    midi.clear();
    midi.addEvents (engines.getMidiOutputBuffer(), 0, -1, 0);
}

void AudioCallback::playLive (juce::MidiBuffer& midi, int numSamples,
                              const ::Quorel::Playback::Transport::BlockPosition& block) noexcept
{
    const std::unique_lock<std::mutex> lock (p.engineManagerMutex, std::try_to_lock);
    p.liveEngine.setPlaybackPosition (p.transport.getPositionInfo());
    p.liveEngine.processBlock (numSamples, midi, block, lock.owns_lock() ? p.engineManager.get() : nullptr);
}

void AudioCallback::recordAndClick (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int numSamples,
                                    const ::Quorel::Playback::Transport::BlockPosition& block) noexcept
{
    const double bpm = p.transport.getBpm();
    p.midiCapture.setBpm (bpm);
    p.trackRecorder.getRecorder().setBpm (bpm);

    p.trackRecorder.processBlock (midi, numSamples, block);
    p.metronome.process (buffer, numSamples, block);
}

} // namespace Quorel::Plugin
