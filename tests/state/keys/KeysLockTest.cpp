/*
 * Tests how the keys lock rewrites incoming notes to fit the selected scale or the current chord.
 * Notes go through process, which fills the output buffer and marks the sounding output keys on
 * the keyboard, while mapKey shows the mapping by itself. Chords come from a clip passed as
 * preview, or from the master track's clips under the playhead while the transport plays. The
 * mapping tests choose the settings first, run an empty block, and then read the mapping.
 */
#include "state/keys/KeysLock.h"

#include "state/keys/KeyboardStateManager.h"
#include "tests/processor/parameters/AllocationCounter.h"
#include "tests/state/StateFixture.h"

#include "sequencer/model/Clip.h"
#include "sequencer/notes/NoteSequence.h"
#include "theory/core/ChordsData.h"

#include <gtest/gtest.h>

namespace Quorel::Playback
{
namespace
{

using State::Testing::StateWorld;

struct MainHost : Bind::Model::Host
{
    explicit MainHost (StateWorld& w) : world (w) {}
    Bind::Model::ArrangementPtr getMainArrangement() const override { return world.main; }
    Bind::Model::ArrangementPtr getChordSetZoneArrangement() const override { return {}; }
    Bind::Model::ArrangementPtr getScaleSetArrangement() const override { return {}; }
    Bind::Model::ArrangementPtr getSuggestArrangement() const override { return {}; }
    std::shared_ptr<State::CreateArrangementManager> getCreateSections() const override { return {}; }
    void requestBindZone (int) override {}
    StateWorld& world;
};

/** A note event as the tests compare it: note-on, channel, key. */
using Event = std::tuple<bool, int, int>;

class KeysLockTest : public ::testing::Test
{
protected:
    KeysLockTest()
    {
        Core::MusicTheory::ChordsData::getInstance();
        master = world.main->getMasterTrack();
        if (master == nullptr)
            master = world.main->getTrack (world.main->createTrack ({true, "Master", {}, false}, edit));
        keysLock.bindToProject (*world.project);
    }

    void useScale (const char* name, int type)
    {
        world.browse.setSelectedScale (StateWorld::scaleNamed (name));
        keysLock.setType (type);
    }

    // The clip length of 3840 equals four quarter notes, so chords placed at 0 and 3840 follow
    // each other without a gap.
    unsigned int addChord (std::vector<std::uint8_t> notes, double start)
    {
        const auto uid = world.main->createNoteSequenceClip ("chord", true, edit);
        world.main->getClip (uid)->getNoteSequence()->setChord (notes, edit);
        master->attachClip (uid, start, 3840, edit);
        return uid;
    }

    // Sends the messages through one 512-sample block, all at sample 0, and returns the notes that
    // come out. A non-zero previewClip supplies the chord without a running transport. An
    // all-notes-off message has no key and is recorded with -1.
    std::vector<Event> play (const std::vector<juce::MidiMessage>& messages, unsigned int previewClip = 0)
    {
        juce::MidiBuffer input, output;
        for (const auto& message : messages)
            input.addEvent (message, 0);

        keysLock.process (input, output, previewClip, world.main->getUid(), 0, 512, {});
        std::vector<Event> events;

        for (const auto metadata : output)
        {
            const auto message = metadata.getMessage();
            if (message.isNoteOnOrOff())
                events.emplace_back (message.isNoteOn(), message.getChannel(), message.getNoteNumber());
            else if (message.isAllNotesOff())
                events.emplace_back (false, message.getChannel(), -1);
        }

        return events;
    }

    static juce::MidiMessage on (int key) { return juce::MidiMessage::noteOn (1, key, (juce::uint8) 100); }
    static juce::MidiMessage off (int key) { return juce::MidiMessage::noteOff (1, key); }

    static constexpr Core::Sequencer::ActionContext edit {.undoable = false, .newTransaction = false};
    StateWorld world;
    MainHost host {world};
    Bind::Model bindModel {*world.project, world.browse, host};
    KeyboardStateManager keyboard {bindModel, world.browse, [] { return false; }};
    KeysLock keysLock {keyboard, world.browse, bindModel, {[this] { return world.main; }, {}}};
    std::shared_ptr<Core::Sequencer::Track> master;
};

TEST_F (KeysLockTest, KeysMapAsTheTypeAndScaleSay)
{
    const unsigned char x = KeysLock::silent;
    struct Row
    {
        const char* scale;
        int type;
        std::vector<std::pair<int, int>> keys;
    };

    // With scaleNotesMapped a key outside the scale moves to a neighbouring scale note, up or
    // down: 61 goes to 60, but 63 to 64. scaleNotesOnly silences it instead. scaleWhiteKeys lays
    // the scale on the white keys from its root: in A minor 60, 62 and 64 play A, B and C, that is
    // 69, 71 and 72.
    const Row rows[] = {
        {"C Major scale",
         KeysLock::scaleNotesMapped,
         {{61, 60}, {63, 64}, {66, 65}, {68, 67}, {70, 71}, {60, 60}, {71, 71}}},
        {"A Harmonic Minor scale", KeysLock::scaleNotesMapped, {{67, 68}, {69, 69}}},
        {"C Major scale", KeysLock::scaleNotesOnly, {{61, x}, {62, 62}}},
        {"A Minor scale", KeysLock::scaleWhiteKeys, {{60, 69}, {62, 71}, {64, 72}, {61, x}, {127, x}}},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.scale + std::string (" type ") + std::to_string (row.type));
        useScale (row.scale, row.type);
        play ({});

        for (const auto& [key, expected] : row.keys)
            EXPECT_EQ ((int) keysLock.mapKey (key), expected) << "key " << key;
    }
}

TEST_F (KeysLockTest, ChordNotesRiseByOctavesOverTheWhiteKeys)
{
    const auto chord = addChord ({60, 64, 67}, 0);
    keysLock.setType (KeysLock::chordNotes);
    play ({}, chord);

    // Key 72 plays the lowest chord note. Three white keys use up the chord, so the fourth, 77,
    // starts again an octave higher: 60 + 12 = 72, and 79 gives 64 + 12 = 76. The pattern restarts
    // at each C, so key 60 begins an octave lower at 60 - 12 = 48, and 62 gives 64 - 12 = 52. The
    // black key 73 is silent.
    for (const auto& [key, expected] : std::vector<std::pair<int, int>> {{72, 60},
                                                                         {74, 64},
                                                                         {76, 67},
                                                                         {77, 72},
                                                                         {79, 76},
                                                                         {60, 48},
                                                                         {62, 52},
                                                                         {73, KeysLock::silent}})
        EXPECT_EQ ((int) keysLock.mapKey (key), expected) << "key " << key;
}

// A held key releases what it played, even after the chord changed; a shared output key stays
// marked until its last input key is released.
TEST_F (KeysLockTest, ReleasesFollowWhatWasPlayed)
{
    const auto first = addChord ({60, 64, 67}, 0);
    const auto second = addChord ({62, 65, 69}, 3840);
    keysLock.setType (KeysLock::chordNotes);

    EXPECT_EQ (play ({on (72)}, first), (std::vector<Event> {{true, 1, 60}}));
    play ({}, second);
    // Under the second chord 72 would map to 62, yet the release has to name 60 or that note would
    // hang.
    EXPECT_EQ (play ({off (72)}), (std::vector<Event> {{false, 1, 60}}));

    useScale ("C Major scale", KeysLock::scaleNotesMapped);
    // Both keys play 60, since 61 is mapped down to it, so the mark has to survive the first
    // release.
    play ({on (60), on (61)});
    EXPECT_TRUE (keyboard.hasKeyState (60, 3));
    play ({off (61)});
    EXPECT_TRUE (keyboard.hasKeyState (60, 3));
    play ({off (60)});
    EXPECT_FALSE (keyboard.hasKeyState (60, 3));

    play ({on (64), on (66)});
    // 66 was played as 65, so 65 is the key released. The held notes end first, then the
    // all-notes-off itself passes through.
    EXPECT_EQ (play ({juce::MidiMessage::allNotesOff (1)}),
               (std::vector<Event> {{false, 1, 64}, {false, 1, 65}, {false, 1, -1}}));
}

TEST_F (KeysLockTest, BoundKeysAndASwitchedOffLockPassUnchanged)
{
    for (const int type : {0, 1, 2, 3, 4, 5})
    {
        useScale ("C Major scale", type);
        keysLock.onBoundKeysChanged ({61});
        play ({});
        // 61 is outside C major, so scaleNotesMapped would move it and scaleNotesOnly would
        // silence it; being bound exempts it.
        EXPECT_EQ (keysLock.mapKey (61), 61) << "type " << type;
    }

    useScale ("C Major scale", KeysLock::scaleNotesOnly);
    keysLock.setDisabled (true);
    // 63 is not in C major, so with the lock active it would be silent.
    EXPECT_EQ (play ({on (63), off (63)}), (std::vector<Event> {{true, 1, 63}, {false, 1, 63}}));
}

// While the transport plays, the current chord follows the main track's chord clips, also within
// a block, and taking one allocates nothing.
TEST_F (KeysLockTest, FollowsTheChordsUnderThePlayheadWithoutAllocating)
{
    addChord ({60, 64, 67}, 0);
    addChord ({62, 65, 69}, 3840);
    keysLock.setType (KeysLock::chordNotes);

    juce::MidiBuffer input, output;
    input.addEvent (on (72), 0);
    input.addEvent (off (72), 300);
    input.addEvent (on (72), 400);
    Transport::BlockPosition block;
    block.isPlaying = true;
    // At 0.01 quarter notes per sample, 512 samples cover 5.12, which takes the block from 1.0 to
    // 6.12.
    block.ppqPerSample = 0.01;
    block.startPpq = 1.0;
    block.endPpq = 6.12;
    // A first pass without notes keeps any one-time set-up out of the count below.
    keysLock.process ({}, output, 0, 0, 0, 512, block);
    output.clear();

    // The chord changes at 4 quarter notes, sample 300 of the block.
    block.startPpq = 1.0;
    long allocations = 0;
    {
        const Quorel::Testing::ScopedAllocationCounter counter;
        keysLock.process (input, output, 0, 0, 0, 512, block);
        // Read while the counter is still alive, and before the event vector, which allocates, is
        // filled.
        allocations = counter.getCount();
    }

    EXPECT_EQ (allocations, 0);
    std::vector<Event> events;
    for (const auto metadata : output)
        events.emplace_back (metadata.getMessage().isNoteOn(), metadata.getMessage().getChannel(),
                             metadata.getMessage().getNoteNumber());
    // The release at sample 300 falls on the chord change and still ends 60; the press at 400
    // plays the new chord's lowest note, 62.
    EXPECT_EQ (events, (std::vector<Event> {{true, 1, 60}, {false, 1, 60}, {true, 1, 62}}));
}

} // namespace
} // namespace Quorel::Playback
