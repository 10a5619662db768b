#pragma once

#include "playback/Transport.h"
#include "playback/engine/MidiOutputDevice.h"
#include "playback/engine/PlaybackEngineManager.h"
#include "playback/engine/PlaybackHost.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/undo/UndoManager.h"
#include "theory/patterns/ExpressionSets.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace Quorel::Playback::Testing
{

// 120 bpm at 48 kHz: a quarter note is 24000 samples and a tick 25 samples.
constexpr double sampleRate = 48000.0;
constexpr double tempo = 120.0;
constexpr int samplesPerQuarter = 24000;
constexpr int samplesPerTick = 25;
constexpr int blockSize = 512;
constexpr double quarter = 960.0;

/** What a stand-in MIDI port was sent: the port's identifier and the block. */
using SentBlocks = std::vector<std::pair<juce::String, juce::MidiBuffer>>;

/** Stands in for a system MIDI output, which this machine does not have. */
struct FakeMidiPort : MidiOutputDevice::Port
{
    FakeMidiPort (const juce::String& id, SentBlocks& record) : identifier (id), sent (record) {}
    void sendBlockNow (const juce::MidiBuffer& block) noexcept override { sent.emplace_back (identifier, block); }

    juce::String identifier;
    SentBlocks& sent;
};

/** Services without plug-ins; the sound-bank library is optional. */
struct FakeHost : PlaybackHost
{
    /** The identifiers in fakePorts open a stand-in port; any other tries the system. */
    std::unique_ptr<MidiOutputDevice::Port> openMidiOutput (const juce::String& identifier) override
    {
        if (!fakePorts.contains (identifier))
            return PlaybackHost::openMidiOutput (identifier);
        return std::make_unique<FakeMidiPort> (identifier, sentBlocks);
    }

    Core::Sampler::SoundBankLibrary* getSoundBankLibrary() override { return library; }
    std::shared_ptr<Core::Sequencer::Arrangement> getMainArrangement() override { return arrangement; }
    bool isDefaultInstrumentNoSound() const override { return noDefaultSound; }
    bool isExternalMidiOutputDisabled() const noexcept override { return externalMidiDisabled; }
    void clearSoundingKeys() noexcept override { keys.fill (false); }
    void setSoundingKey (int note) noexcept override { keys[(size_t) note] = true; }

    Core::Sampler::SoundBankLibrary* library = nullptr;
    std::shared_ptr<Core::Sequencer::Arrangement> arrangement;
    bool noDefaultSound = true;
    bool externalMidiDisabled = false;
    std::array<bool, 128> keys {};
    juce::StringArray fakePorts;
    SentBlocks sentBlocks;
};

/** A MIDI event as the tests compare it: absolute sample, channel, note, note-on. */
using Event = std::tuple<long, int, int, bool>;

inline Event on (long sample, int note, int channel = 1) { return {sample, channel, note, true}; }

inline Event off (long sample, int note, int channel = 1) { return {sample, channel, note, false}; }

/** A project with the main arrangement, the transport and the manager, driven block by block as the
    processor's audio callback drives them. */
class EngineFixture : public ::testing::Test
{
protected:
    static constexpr Core::Sequencer::ActionContext notifying = Core::Sequencer::ActionContext::notifyOnly();

    EngineFixture()
    {
        host.arrangement = arrangement;
        transport.setSampleRate (sampleRate);
        transport.setBpm ((float) tempo);
        transport.processPendingCommands();
    }

    void makeManager()
    {
        manager = std::make_unique<PlaybackEngineManager> (host, &undoManager, arrangement);
        manager->prepareToPlay (sampleRate, blockSize, 2);
    }

    std::shared_ptr<Core::Sequencer::Track> addTrack (bool isMaster = false)
    {
        const auto uid = arrangement->createTrack ({isMaster, "Track", {}, false}, notifying);
        return arrangement->getTrack (uid);
    }

    /** A clip of notes {start, length, key} in ticks, attached at the given tick. */
    std::shared_ptr<Core::Sequencer::Clip> addClip (Core::Sequencer::Track& track, double start, double length,
                                                    const std::vector<std::tuple<double, double, int>>& notes)
    {
        const auto uid = arrangement->createClip ({Core::Sequencer::Clip::noteSequenceContent, "clip"}, {false, false},
                                                  Core::Sequencer::ActionContext::allClear());
        auto clip = arrangement->getClip (uid);

        for (const auto& [noteStart, noteLength, key] : notes)
            clip->getNoteSequence()->createNote ({(std::uint8_t) key, 100, noteStart, noteLength},
                                                 {.undoable = false, .newTransaction = false});

        track.attachClip (uid, start, length, notifying);
        return clip;
    }

    PlaybackEngine& engineOf (const Core::Sequencer::Track& track)
    {
        auto* engine = manager->getEngineForTrack (track.getUid());
        EXPECT_NE (engine, nullptr);
        return *engine;
    }

    /** One audio callback: the transport, then the engines. */
    void render (int numSamples = blockSize, const juce::MidiBuffer& input = {})
    {
        transport.processPendingCommands();
        const auto position = transport.processBlock (std::nullopt, numSamples, false);
        audio.setSize (2, numSamples, false, false, true);
        audio.clear();

        if (const auto armed = manager->getArmedTrackUid(); armed != 0 && !input.isEmpty())
        {
            manager->forwardLiveMidiToTrack (armed, input);
            manager->setPlaybackPosition (transport.getPositionInfo(), position);
            manager->processBlock (audio, {});
        }
        else
        {
            manager->setPlaybackPosition (transport.getPositionInfo(), position);
            manager->processBlock (audio, input);
        }
    }

    /** Renders one block; returns the host MIDI output with absolute sample positions. */
    std::vector<Event> block (int numSamples = blockSize, const juce::MidiBuffer& input = {})
    {
        render (numSamples, input);
        std::vector<Event> events;

        for (const auto metadata : manager->getMidiOutputBuffer())
        {
            const auto message = metadata.getMessage();

            if (message.isNoteOnOrOff())
                events.emplace_back (elapsed + metadata.samplePosition, message.getChannel(), message.getNoteNumber(),
                                     message.isNoteOn());
        }

        elapsed += numSamples;
        return events;
    }

    /** Renders whole blocks covering the given samples and gathers their MIDI. */
    std::vector<Event> run (long samples)
    {
        std::vector<Event> events;

        for (long done = 0; done < samples; done += blockSize)
            for (auto& event : block())
                events.push_back (event);

        return events;
    }

    Core::Sequencer::UndoManager undoManager {30000, 30};
    Core::Data::ExpressionSets expressionSets;
    Core::Sequencer::Project project {undoManager, expressionSets};
    std::shared_ptr<Core::Sequencer::Arrangement> arrangement =
        project.createArrangement ({"", "arrange", true, true}, Core::Sequencer::ActionContext::allClear());
    FakeHost host;
    Transport transport {true};
    std::unique_ptr<PlaybackEngineManager> manager;
    juce::AudioBuffer<float> audio {2, blockSize};
    long elapsed = 0;
};

} // namespace Quorel::Playback::Testing
