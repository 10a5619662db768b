/*
 * Exercises the keyboard's key states: a set of owner bits for each key, plus velocities and
 * labels. Marks arrive through the Browse scale, direct calls and the binding model, and the tests
 * read them back key by key. The fixture wires a real binding model to a small world, so bound
 * keys can be tested both by a direct callback and through the binding's own route.
 */
#include "state/keys/KeyboardStateManager.h"

#include "tests/state/StateFixture.h"

#include "sequencer/notes/Chord.h"
#include "theory/core/ChordsData.h"

#include <gtest/gtest.h>

namespace Quorel
{
namespace
{

using State::Testing::StateWorld;

/** Binds the chord-set zone to an arrangement of the fixture. */
struct ChordSetHost : Bind::Model::Host
{
    explicit ChordSetHost (StateWorld& w) : world (w) {}
    Bind::Model::ArrangementPtr getMainArrangement() const override { return world.main; }
    Bind::Model::ArrangementPtr getChordSetZoneArrangement() const override { return chordSet; }
    Bind::Model::ArrangementPtr getScaleSetArrangement() const override { return {}; }
    Bind::Model::ArrangementPtr getSuggestArrangement() const override { return {}; }
    std::shared_ptr<State::CreateArrangementManager> getCreateSections() const override { return world.sections; }
    void requestBindZone (int) override {}

    StateWorld& world;
    // Initialized from world, so world has to stay declared above it.
    Bind::Model::ArrangementPtr chordSet = world.makeArrangement ("chord_set", true);
};

// The members are built in order from the ones above them: the host needs the world, the binding
// needs the host, and the keyboard needs the binding. Reordering them would pass on references to
// objects that do not exist yet.
struct KeyboardStateManagerTest : ::testing::Test
{
    KeyboardStateManagerTest() { world.attachSections(); }

    // Asks key by key instead of using getKeysWithState, whose list stops at key 115, so marks on
    // 116 to 126 are seen too.
    std::vector<int> keysWith (int owner) const
    {
        std::vector<int> keys;
        for (int key = 0; key < KeyboardStateManager::numKeys; ++key)
            if (keyboard.hasKeyState (key, owner))
                keys.push_back (key);
        return keys;
    }

    StateWorld world;
    ChordSetHost host {world};
    Bind::Model bindModel {*world.project, world.browse, host};
    bool createTabFirst = false;
    // The callback reads createTabFirst through this when it is called, so a test can flip it
    // after construction.
    KeyboardStateManager keyboard {bindModel, world.browse, [this] { return createTabFirst; }};
};

TEST_F (KeyboardStateManagerTest, TheBrowseScaleMarksItsPitchClasses)
{
    world.browse.setSelectedScale (StateWorld::scaleNamed ("C Major scale"));
    std::vector<int> white;
    for (int key = 0; key < KeyboardStateManager::numKeys; ++key)
        if (std::set<int> {0, 2, 4, 5, 7, 9, 11}.count (key % 12) > 0)
            white.push_back (key);
    EXPECT_EQ (keysWith (KeyboardStateManager::scaleOwner), white);

    const auto listed = keyboard.getKeysWithState (KeyboardStateManager::scaleOwner, true);
    EXPECT_EQ (listed.back(), 115);
    // Keys 0 to 107 hold nine octaves of seven white keys, 63 in all, and 108 to 115 add C, D, E,
    // F and G, which makes 68.
    EXPECT_EQ (listed.size(), 68u);

    // A scale of its own, then back to the Browse one.
    keyboard.setShownScale (true, world.scales().getScaleByName ("D Major scale"));
    // 66 is an F sharp, which D major has and C major lacks; 65 is an F, the other way round.
    EXPECT_TRUE (keyboard.hasKeyState (66, KeyboardStateManager::scaleOwner));
    EXPECT_FALSE (keyboard.hasKeyState (65, KeyboardStateManager::scaleOwner));
    keyboard.setShownScale (false, nullptr);
    EXPECT_TRUE (keyboard.hasKeyState (65, KeyboardStateManager::scaleOwner));
    // Asking for a scale of its own but giving none leaves no key marked; it does not fall back to
    // the Browse scale.
    keyboard.setShownScale (true, nullptr);
    EXPECT_TRUE (keysWith (KeyboardStateManager::scaleOwner).empty());
}

TEST_F (KeyboardStateManagerTest, SoundingKeysAreClearedOnTheWholeKeyboard)
{
    keyboard.setAllKeysState (KeyboardStateManager::arrangementPlaybackOwner, true);
    EXPECT_TRUE (keyboard.isKeySounding (120));
    keyboard.setAllKeysState (KeyboardStateManager::arrangementPlaybackOwner, false);
    // Marks one key past the end of the key lists on its own, so clearing just the listed keys
    // would leave it sounding.
    keyboard.setKeyState (120, KeyboardStateManager::arrangementPlaybackOwner, true);
    keyboard.setKeyState (126, KeyboardStateManager::keysLockSoundingOwner, true);
    EXPECT_TRUE (keyboard.isKeySounding (120));
    EXPECT_TRUE (keyboard.isKeySounding (126));

    keyboard.setAllKeysState (KeyboardStateManager::arrangementPlaybackOwner, false);
    keyboard.setAllKeysState (KeyboardStateManager::keysLockSoundingOwner, false);
    for (int key = 0; key < KeyboardStateManager::numKeys; ++key)
        EXPECT_FALSE (keyboard.isKeySounding (key)) << key;
}

TEST_F (KeyboardStateManagerTest, OutOfRangeKeysAndOwnersChangeNothing)
{
    // Keys run from 0 to 126 and owners from 0 to 14, so each of these calls has an invalid key or
    // owner.
    keyboard.setKeyState (127, 2, true);
    keyboard.setKeyState (60, 15, true);
    keyboard.setKeyState (-1, 2, true);
    keyboard.setKeysState ({60, 127, 300}, 16, true);
    keyboard.setAllKeysState (15, true);
    keyboard.setKeyVelocity (127, 10.0f);
    keyboard.setKeyLabel (127, "x");

    for (int key = 0; key < KeyboardStateManager::numKeys; ++key)
        for (int owner = 0; owner < KeyboardStateManager::numOwners; ++owner)
            EXPECT_FALSE (keyboard.hasKeyState (key, owner));
    EXPECT_FALSE (keyboard.hasKeyState (127, 2));
    EXPECT_FALSE (keyboard.hasKeyState (60, 15));
    EXPECT_FALSE (keyboard.isKeySounding (127));
    EXPECT_FALSE (keyboard.isKeyHighlighted (-1));
    EXPECT_FALSE (keyboard.isKeySelectedForEdit (200));
    EXPECT_TRUE (keyboard.getKeysWithState (15, true).empty());
    // A key out of range reads 0, while a valid key that was never set reads 127.
    EXPECT_EQ (keyboard.getKeyVelocity (127), 0.0f);
    EXPECT_EQ (keyboard.getKeyLabel (127), "");
    KeyboardStateManager::KeyStates copy {};
    EXPECT_FALSE (keyboard.hasKeyChanged (copy, 127));

    // Invalid entries are skipped one by one; the valid key 60 in the same list is still marked.
    keyboard.setKeysState ({60, 127, 300}, KeyboardStateManager::noteEditOwner, true);
    EXPECT_EQ (keysWith (KeyboardStateManager::noteEditOwner), std::vector<int> {60});
    EXPECT_TRUE (keyboard.isKeySelectedForEdit (60));
}

TEST_F (KeyboardStateManagerTest, HighlightingAChord)
{
    const auto chord = std::make_shared<Core::Sequencer::Chord> (std::vector<std::uint8_t> {60, 64, 67});
    keyboard.highlightChord (chord);
    EXPECT_EQ (keysWith (KeyboardStateManager::highlightOwner), (std::vector<int> {60, 64, 67}));
    EXPECT_TRUE (keyboard.isKeyHighlighted (64));

    keyboard.highlightChord (nullptr);
    EXPECT_TRUE (keysWith (KeyboardStateManager::highlightOwner).empty());

    keyboard.setKeyState (70, KeyboardStateManager::secondHighlightOwner, true);
    EXPECT_TRUE (keyboard.isKeyHighlighted (70));
}

TEST_F (KeyboardStateManagerTest, BoundKeysAreMarked)
{
    struct Row
    {
        const char* name;
        bool createTabFirst;
        Bind::Model::Keys keys;
        std::vector<int> expected;
    };
    const Row rows[] = {
        {"keys below 127", false, {36, 40, 127}, {36, 40}},
        {"the circle-of-fifths page binds none", true, {36, 40}, {}},
        {"a new list replaces the old", false, {41}, {41}},
    };
    // The rows share one keyboard, so the second also has to remove the marks on 36 and 40 left by
    // the first.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        createTabFirst = row.createTabFirst;
        keyboard.onBoundKeysChanged (row.keys);
        EXPECT_EQ (keysWith (KeyboardStateManager::boundKeyOwner), row.expected);
    }

    // Through the binding itself: two chords on the white keys from C3.
    for (int i = 0; i < 2; ++i)
    {
        const auto uid = host.chordSet->createChordClip (
            Core::MusicTheory::ChordsData::getInstance()->getChordForMidiNotes ({60, 64, 67}), StateWorld::quiet);
        host.chordSet->getMasterTrack()->attachClip (uid, 3840.0 * i, 3840.0, StateWorld::quiet);
    }
    // The last row left createTabFirst false; with true the bound keys would stay unmarked, as in
    // the second row.
    bindModel.setBoundZone (Bind::chordSetZone);
    bindModel.applyPendingChanges();
    EXPECT_EQ (keysWith (KeyboardStateManager::boundKeyOwner), (std::vector<int> {48, 50}));
}

TEST_F (KeyboardStateManagerTest, VelocitiesLabelsAndThePaintersCopy)
{
    EXPECT_EQ (keyboard.getKeyVelocity (0), 127.0f);
    keyboard.setKeyVelocity (60, 64.0f);
    EXPECT_EQ (keyboard.getKeyVelocity (60), 64.0f);
    keyboard.resetKeyVelocities();
    EXPECT_EQ (keyboard.getKeyVelocity (60), 127.0f);

    KeyboardStateManager::KeyStates copy {};
    EXPECT_FALSE (keyboard.hasKeyChanged (copy, 60));
    keyboard.setKeyLabel (60, "C");
    EXPECT_EQ (keyboard.getKeyLabel (60), "C");
    // hasKeyChanged also updates the copy when it finds a difference, so the same question asked
    // again gives false.
    EXPECT_TRUE (keyboard.hasKeyChanged (copy, 60));
    EXPECT_FALSE (keyboard.hasKeyChanged (copy, 60));

    keyboard.setKeyState (60, KeyboardStateManager::livePlaybackOwner, true);
    EXPECT_TRUE (keyboard.hasKeyChanged (copy, 60));
    keyboard.storeKeyState (copy, 60);
    EXPECT_FALSE (keyboard.hasKeyChanged (copy, 60));

    keyboard.clearKeyLabels();
    EXPECT_EQ (keyboard.getKeyLabel (60), "");
    // Clearing the labels counts as a change even for key 126, which had no label here.
    EXPECT_TRUE (keyboard.hasKeyChanged (copy, 126));
}

} // namespace
} // namespace Quorel
