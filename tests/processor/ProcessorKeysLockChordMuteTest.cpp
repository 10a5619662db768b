#include "processor/PluginAudioProcessor.h"

#include "playback/engine/PlaybackEngineManager.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "tests/support/ScopedStandaloneFactory.h"

#include <gtest/gtest.h>

namespace Quorel::Plugin
{
namespace
{

constexpr int blockSize = 512;
constexpr double rate = 48000.0;

using ScopedStandaloneFactory = ::Quorel::Testing::ScopedStandaloneFactory;

/** A prepared standalone processor at 120 bpm whose main master track plays a rising note on
    every beat of its first bar. */
struct ChordTrackProcessor
{
    ChordTrackProcessor()
    {
        {
            const ScopedStandaloneFactory standalone;
            processor = std::make_unique<PluginAudioProcessor> (Edition::midi());
        }
        processor->prepareToPlay (rate, blockSize);
        set ("bpm", 120);

        auto* main = processor->getMainArrangement();
        const auto uid = main->createClip ({Core::Sequencer::Clip::noteSequenceContent, "chords"}, {false, true},
                                           Core::Sequencer::ActionContext::allClear());
        for (int beat = 0; beat < 4; ++beat)
            main->getClip (uid)->getNoteSequence()->createNote (
                {(std::uint8_t) (60 + 2 * beat), 100, beat * 960.0, 960.0},
                {.undoable = false, .newTransaction = false});
        main->getMasterTrack()->attachClip (uid, 0.0, 3840.0, Core::Sequencer::ActionContext::notifyOnly());
        render (1);
    }

    ~ChordTrackProcessor()
    {
        // The values are kept in the shared preferences; leave them as a fresh install has them.
        set ("keys_lock_chord_mute", 0);
        set ("global_keys_lock_power", 0);
        set ("global_keys_lock_type", 0);
        render (1);
    }

    void set (const char* id, int value)
    {
        processor->getParameterManager().setValue (id, Core::Parameters::AttachmentValue (value), false);
    }

    /** Renders the blocks and counts the note-ons the host receives. */
    int render (int blocks)
    {
        int noteOns = 0;
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            midi.clear();
            processor->processBlock (buffer, midi);
            for (const auto metadata : midi)
                noteOns += metadata.getMessage().isNoteOn() ? 1 : 0;
        }
        return noteOns;
    }

    /** The note-ons of the first bar, played from its start. */
    int playFirstBar()
    {
        processor->getTransport().start (0.0);
        const int noteOns = render ((int) (2.0 * rate) / blockSize);
        processor->getTransport().stop (::Quorel::Playback::Transport::StopSource::User);
        processor->getTransport().setTransportPosition (0.0);
        render (2);
        return noteOns;
    }

    void settle()
    {
        render (1);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    std::unique_ptr<PluginAudioProcessor> processor;
    juce::AudioBuffer<float> buffer {2, blockSize};
    juce::MidiBuffer midi;
};

// The chord mute holds only for the chord-based keys-lock types with both switches on; each row
// follows the previous one, so the mute is switched on and off again through every parameter.
TEST (ProcessorKeysLockChordMuteTest, HoldsOnlyForChordTypesWithBothSwitchesOn)
{
    struct Row
    {
        const char* name;
        int mute, power, type;
        bool expected;
    };

    const Row rows[] = {
        {"Chord Notes", 1, 1, 3, true},         {"Scale White Keys", 1, 1, 2, false},
        {"Chord Extensions", 1, 1, 4, true},    {"mute switch off", 0, 1, 4, false},
        {"Chord Scales", 1, 1, 5, true},        {"keys lock off", 1, 0, 5, false},
        {"Scale Notes Mapped", 1, 1, 0, false},
    };

    ChordTrackProcessor chords;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        chords.set ("keys_lock_chord_mute", row.mute);
        chords.set ("global_keys_lock_power", row.power);
        chords.set ("global_keys_lock_type", row.type);
        chords.settle();

        EXPECT_EQ (chords.processor->isKeysLockChordMuteOn(), row.expected);
        EXPECT_EQ (chords.processor->getPlaybackEngineManager()->isMasterTrackSequenceSuppressed(), row.expected);
    }
}

// While the mute holds the master track's notes never reach the host, also after the engines were
// rebuilt by a state restore; switching it off brings them back.
TEST (ProcessorKeysLockChordMuteTest, MutedMasterTrackStaysSilentAcrossARestore)
{
    ChordTrackProcessor chords;
    ASSERT_EQ (chords.playFirstBar(), 4);

    chords.set ("global_keys_lock_power", 1);
    chords.set ("global_keys_lock_type", 3);
    chords.set ("keys_lock_chord_mute", 1);
    chords.settle();
    EXPECT_EQ (chords.playFirstBar(), 0);

    juce::MemoryBlock blob;
    chords.processor->getStateInformation (blob);
    chords.processor->setStateInformation (blob.getData(), (int) blob.getSize());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    chords.settle();
    ASSERT_TRUE (chords.processor->isKeysLockChordMuteOn());
    EXPECT_EQ (chords.playFirstBar(), 0);

    chords.set ("keys_lock_chord_mute", 0);
    chords.settle();
    EXPECT_EQ (chords.playFirstBar(), 4);
}

} // namespace
} // namespace Quorel::Plugin
