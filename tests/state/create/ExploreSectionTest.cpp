/*
 * Checks the sixteen-chord Explore row: how a chord set fills it, how the scale lock and manual
 * shifts transpose it, which scale its clips carry, and how it comes back from a saved project.
 * The fixture attaches the sections in its constructor, because the row is reached through them,
 * and reads the row back as lists of MIDI keys. Tests of transposition record those keys as a
 * baseline, act through the create, browse or sections objects, and compare with the baseline
 * moved by a number of semitones.
 */
#include "tests/state/StateFixture.h"

#include "theory/core/ChordsData.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace Quorel::State
{
namespace
{

using Testing::StateWorld;
using Keys = std::vector<std::vector<int>>;

// These keys are relative: the row plays them 60 higher, so gMajor's 7, 11, 14 come back as 67,
// 71, 74.
const std::vector<int> cMajor {0, 4, 7}, gMajor {7, 11, 14}, aMinor {9, 12, 16}, cSus4 {0, 5, 7};

// Takes the keys by value, so the caller's baseline stays intact and can be shifted again by
// another amount.
Keys shifted (Keys keys, int semitones)
{
    for (auto& clip : keys)
        for (auto& key : clip)
            key += semitones;
    return keys;
}

struct ExploreSectionTest : ::testing::Test
{
    ExploreSectionTest() { world.attachSections(); }

    std::shared_ptr<Core::Sequencer::Arrangement> explore() const
    {
        return world.sections->getExploreArrangement().lock();
    }

    Keys exploreKeys() const { return StateWorld::keysOf (*explore()); }

    /** Shows a set of C major, G major: a row whose first chord is C major. */
    void showCAndG()
    {
        // The baseline has to be read after the set is shown, or it would hold the previous row.
        world.create.setExploreChordSetUuid (world.addExploreSet ({cMajor, gMajor}));
        original = exploreKeys();
    }

    StateWorld world;
    Keys original;
};

TEST_F (ExploreSectionTest, SixteenClipsFromTheSetShorterSetsRepeat)
{
    // A new section starts with the built-in Explore set.
    EXPECT_EQ (explore()->getMasterTrack()->getClipUids().size(), 16u);

    // Four is shorter than the row and twenty longer. With four chords, position 5 takes chord 5 %
    // 4 = 1, root 61; with twenty, the last four chords are never reached.
    for (const int size : {4, 20})
    {
        SCOPED_TRACE (size);
        Keys chords;
        for (int i = 0; i < size; ++i)
            chords.push_back ({i, i + 4, i + 7});
        world.create.setExploreChordSetUuid (world.addExploreSet (chords));

        Keys expected;
        std::vector<double> starts;
        for (int position = 0; position < 16; ++position)
        {
            const int root = 60 + position % size;
            expected.push_back ({root, root + 4, root + 7});
            starts.push_back (position * 3840.0);
        }
        EXPECT_EQ (exploreKeys(), expected);
        EXPECT_EQ (StateWorld::startsOf (*explore()), starts);
    }
    EXPECT_FALSE (world.undoManager.canUndo());
}

TEST_F (ExploreSectionTest, TheLockMovesTheRowIntoTheBrowseKeyByTheSmallestShift)
{
    struct Row
    {
        const char* name;
        std::vector<int> firstChord;
        const char* browseScale;
        int shift;
    };
    // The shift runs from the first chord's key to the scale, by way of the relative key when one
    // is major and the other minor, and takes the short way round. A minor to E minor is 7 up or 5
    // down, so -5; C to F# is 6 either way and goes up. Treating the sus chord as major would aim
    // at F, the relative of D minor, and give 5 instead of 2.
    const Row rows[] = {
        {"C major into D major", cMajor, "D Major scale", 2},
        {"C major into A minor: its relative", cMajor, "A Minor scale", 0},
        {"C major into F# major: up a tritone", cMajor, "F#/Gb Major scale", 6},
        {"A minor into C major: its relative", aMinor, "C Major scale", 0},
        {"A minor into E minor: down a fourth", aMinor, "E Minor scale", -5},
        {"a sus chord has no third to correct by", cSus4, "D Minor scale", 2},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        world.create.setExploreChordSetUuid (world.addExploreSet ({row.firstChord, gMajor}));
        world.browse.setSelectedScale (StateWorld::scaleNamed (row.browseScale));
        // Read while the lock is off, so these are the set's own keys although a Browse scale is
        // already selected.
        const auto before = exploreKeys();
        ASSERT_EQ (before.size(), 16u);

        world.sections->setExploreScaleLock (true);
        EXPECT_TRUE (world.create.getExploreScaleLock());
        EXPECT_EQ (exploreKeys(), shifted (before, row.shift));

        world.sections->setExploreScaleLock (false);
        EXPECT_EQ (exploreKeys(), before);
    }
    EXPECT_FALSE (world.undoManager.canUndo());
}

TEST_F (ExploreSectionTest, ShiftsLastUntilTheLockIsTurnedOff)
{
    showCAndG();
    // Manual shifts add up, 1 + 1 = 2, and the call with false drops them although nothing in this
    // test has turned the lock on before.
    world.sections->transposeExplore (1);
    world.sections->transposeExplore (1);
    EXPECT_EQ (exploreKeys(), shifted (original, 2));
    world.sections->setExploreScaleLock (false);
    EXPECT_EQ (exploreKeys(), original);

    // With the lock on, a new Browse scale moves the current chords on; a new set starts from its own key.
    world.sections->setExploreScaleLock (true);
    world.browse.setSelectedScale (StateWorld::scaleNamed ("D Major scale"));
    EXPECT_EQ (exploreKeys(), shifted (original, 2));
    // D to E adds 2 to the 2 already applied, 4 in all. The next set is measured from its own G
    // instead: the short way to E is 3 down, so 67, 71, 74 becomes 64, 68, 71.
    world.browse.setSelectedScale (StateWorld::scaleNamed ("E Major scale"));
    EXPECT_EQ (exploreKeys(), shifted (original, 4));
    world.create.setExploreChordSetUuid (world.addExploreSet ({gMajor, cMajor}));
    EXPECT_EQ (exploreKeys().front(), (std::vector<int> {64, 68, 71}));

    // With the lock off, a new Browse scale brings the set back in its own key.
    world.sections->setExploreScaleLock (false);
    world.sections->transposeExplore (-3);
    // The shift of -3 is discarded here, so the first chord is back at root 67 and not 64.
    world.browse.setSelectedScale (StateWorld::scaleNamed ("A Major scale"));
    EXPECT_EQ (exploreKeys().front(), (std::vector<int> {67, 71, 74}));
}

TEST_F (ExploreSectionTest, WhatCannotBeDoneChangesNothing)
{
    struct Row
    {
        const char* name;
        std::function<void (ExploreSectionTest&)> act;
    };
    // All rows run in one world, so their order matters: the first needs no Browse scale selected
    // yet, and the second selects one. A default juce::Uuid() is a newly generated id, unlike
    // Uuid::null(), which is why it matches no set.
    const Row rows[] = {
        {"the lock without a Browse scale",
         [] (ExploreSectionTest& t)
         {
             t.world.sections->setExploreScaleLock (true);
             t.world.create.setExploreScaleLock (false);
         }},
        {"a null uuid, even with the lock on",
         [] (ExploreSectionTest& t)
         {
             // C major over a row that starts on C major gives a shift of 0, so the lock itself
             // moves nothing.
             t.world.browse.setSelectedScale (StateWorld::scaleNamed ("C Major scale"));
             t.world.create.setExploreScaleLock (true);
             t.world.sections->exploreChordSetUuidChanged (juce::Uuid::null());
             t.world.create.setExploreScaleLock (false);
         }},
        {"a uuid that names no Explore set",
         [] (ExploreSectionTest& t) { t.world.create.setExploreChordSetUuid (juce::Uuid()); }},
        {"an empty set",
         [] (ExploreSectionTest& t) { t.world.create.setExploreChordSetUuid (t.world.addExploreSet ({})); }},
        {"no shift at all", [] (ExploreSectionTest& t) { t.world.sections->transposeExplore (0); }},
        {"a scale lock while another page is shown: the Browse scale is held",
         [] (ExploreSectionTest& t)
         {
             t.world.create.setExploreScaleLock (true);
             t.world.createPageShown = false;
             t.world.browse.setSelectedScale (StateWorld::scaleNamed ("D Major scale"));
             t.world.createPageShown = true;
             t.world.create.setExploreScaleLock (false);
         }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        showCAndG();
        row.act (*this);
        EXPECT_EQ (exploreKeys(), original);
    }
    world.sections->setExploreScaleLock (false);

    // Clips that are not chords are not shifted.
    world.sections->clearMasterTrackClips (world.sections->getExploreArrangement());
    // A plain note clip replaces the chords: a transposition that ignored the kind of clip would
    // turn 60 into 59.
    const auto uid = explore()->createNoteSequenceClip ("Notes", false, StateWorld::quiet);
    explore()->getClip (uid)->getNoteSequence()->createNote ({60, 100, 0.0, 960.0}, StateWorld::quiet);
    explore()->getMasterTrack()->attachClip (uid, 0.0, 3840.0, StateWorld::quiet);
    world.sections->transposeExplore (-1);
    EXPECT_EQ (exploreKeys(), (Keys {{60}}));
}

TEST_F (ExploreSectionTest, TheRowTakesTheScaleItIsGiven)
{
    showCAndG();
    const auto dMinor = world.scales().getScaleByName ("D Minor scale");
    const auto scalesOfRow = [this]
    {
        std::vector<Browse::ScaleId> ids;
        // Walks every clip of the arrangement, not just the master track, so comparing with
        // sixteen ids also shows that no clips of a replaced row are left.
        for (const auto& [uid, clip] : explore()->getClips())
            ids.push_back (clip->getNoteSequence()->getScaleId());
        return ids;
    };
    const auto all = [] (const Browse::ScaleId& id) { return std::vector<Browse::ScaleId> (16, id); };

    world.sections->applyScaleToExplore (dMinor);
    EXPECT_EQ (scalesOfRow(), all (dMinor->getScaleId()));
    // The clips keep that scale rather than following the project's.
    world.project->setScaleId (StateWorld::scaleNamed ("E Major scale"));
    EXPECT_EQ (scalesOfRow(), all (dMinor->getScaleId()));

    // Neither a null scale nor a selected scale that was never chosen may touch the clips.
    world.sections->applyScaleToExplore (nullptr);
    world.sections->applySelectedScaleToExplore();
    EXPECT_EQ (scalesOfRow(), all (dMinor->getScaleId()));

    world.createPageShown = false;
    world.browse.setSelectedScale (StateWorld::scaleNamed ("G Major scale"));
    world.sections->applySelectedScaleToExplore();
    EXPECT_EQ (scalesOfRow(), all (StateWorld::scaleNamed ("G Major scale")));
}

TEST_F (ExploreSectionTest, TheRowComesBackWithTheProject)
{
    showCAndG();
    world.sections->transposeExplore (1);
    const auto document = world.project->serialize();

    StateWorld restored (&document);
    // Attaching must pick up the saved arrangement: the count of one fails if a second is created,
    // and the shift of 1 fails if the row is refilled from its set.
    restored.attachSections();
    const auto section = restored.sections->getExploreArrangement().lock();
    ASSERT_NE (section, nullptr);
    EXPECT_EQ (StateWorld::keysOf (*section), shifted (original, 1));

    int explores = 0;
    for (const auto& [uid, arrangement] : restored.project->getArrangements())
        explores += arrangement->getIdentifier() == "Explore " ? 1 : 0;
    EXPECT_EQ (explores, 1);
}

TEST_F (ExploreSectionTest, AShiftReachesTheChordsOfEveryTrack)
{
    const auto sketch = world.sections->getSketchArrangement (0).lock();
    const auto lane = sketch->getTrack (sketch->createTrack ({false, "Lane"}, StateWorld::quiet));
    const auto chord = Core::MusicTheory::ChordsData::getInstance()->getChordForMidiNotes ({60, 64, 67});
    // The same chord goes on the master track and on the extra lane. keysOf returns one chord
    // although there are two clips, so the lane's notes are read through their own clip.
    world.sections->addChordClip (sketch, chord, nullptr, 0, StateWorld::quiet);
    const auto uid = sketch->createChordClip (chord, StateWorld::quiet);
    lane->attachClip (uid, 0.0, 3840.0, StateWorld::quiet);

    CreateArrangementManager::transposeArrangementChords (sketch, -2);
    EXPECT_EQ (StateWorld::keysOf (*sketch), (Keys {{58, 62, 65}}));
    std::vector<int> laneKeys;
    for (const auto& note : sketch->getClip (uid)->getNoteSequence()->getSortedNotes())
        laneKeys.push_back (note->key);
    EXPECT_EQ (laneKeys, (std::vector<int> {58, 62, 65}));
}

} // namespace
} // namespace Quorel::State
