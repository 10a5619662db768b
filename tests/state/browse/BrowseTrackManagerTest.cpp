/*
 * Checks how a BrowseTrackManager fills the master track of an arrangement with chord clips laid
 * end to end, either from the selected chord set or from the triads of the selected scale. Tests
 * build managers through make and then drive them with changes to the Browse state, the chord
 * length or the lock. A new selection rebuilds the track at once and leaves no undo step, while
 * length and lock changes wait for an asynchronous update, which the tests run by hand with
 * handleUpdateNowIfNeeded. Rebuilding creates new clips, so comparing clip uids shows whether a
 * rebuild took place. A colour callback may replace the scale track's clips, and the fixture
 * records each call to it.
 */
#include "state/browse/BrowseTrackManager.h"

#include "tests/state/StateFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace Quorel::State
{
namespace
{

using Testing::StateWorld;
using Keys = std::vector<std::vector<int>>;

// Semitone offsets, which the built clips are expected to carry on top of key 60: {5, 9, 12}
// becomes 65, 69, 72. Some chords occur more than once, so the number of clips must follow the
// positions in the set and not its distinct chords.
const std::vector<std::vector<int>> eightChords {{0, 4, 7},   {5, 9, 12}, {7, 11, 14}, {0, 4, 7},
                                                 {9, 12, 16}, {2, 5, 9},  {7, 11, 14}, {0, 4, 7}};

// Follows the master track's clip order, so a chord in the wrong place shows up as a mismatch just
// as a wrong chord does.
std::vector<std::string> clipNames (const Core::Sequencer::Arrangement& arrangement)
{
    std::vector<std::string> names;
    const auto master = arrangement.getMasterTrack();
    for (const auto uid : master->getClipUids())
        names.push_back (arrangement.getClip (uid)->getNoteSequence()->getChordName (false));
    return names;
}

// The length belongs to the clip's place on the track, so it is asked of the master track and not
// of the clip.
std::vector<double> lengthsOf (const Core::Sequencer::Arrangement& arrangement)
{
    std::vector<double> lengths;
    const auto master = arrangement.getMasterTrack();
    for (const auto uid : master->getClipUids())
        lengths.push_back (master->getClipLength (uid));
    return lengths;
}

// Expected start times for clips without gaps: slots (3, 2880) gives 0, 2880 and 5760.
std::vector<double> slots (size_t count, double length)
{
    std::vector<double> starts;
    for (size_t i = 0; i < count; ++i)
        starts.push_back ((double) i * length);
    return starts;
}

std::vector<std::string> undoSteps (const Core::Sequencer::UndoManager& undoManager)
{
    std::vector<std::string> steps;
    for (const auto& step : undoManager.getUndoDescriptions())
        steps.push_back (step.toStdString());
    return steps;
}

struct BrowseTrackManagerTest : ::testing::Test
{
    /** Built with undo suspended, as the processor builds its managers. */
    std::unique_ptr<BrowseTrackManager> make (const std::shared_ptr<Core::Sequencer::Arrangement>& arrangement,
                                              bool chordSetMode, float beats = 4.0f)
    {
        // Lasts until make returns, so it covers the constructor's first build but not the updates
        // a test runs later. Those are recorded unless the test suspends undo itself.
        const Core::Sequencer::UndoManager::ScopedSuspend suspend (world.undoManager);
        // The callbacks capture the fixture, so a manager must not outlive it. The lock is read at
        // each call, which lets a test flip lockOn after the manager has been built. The colour
        // callback records first and builds second, so the record is there whatever the build
        // does.
        const BrowseTrackManager::Services services {world.undoManager, world.browse, [this] { return lockOn; },
                                                     [this] (unsigned int uid, const ColourSettings& colour)
                                                     {
                                                         recoloured.emplace_back (uid, colour);
                                                         if (colourBuild)
                                                             colourBuild();
                                                     }};
        return std::make_unique<BrowseTrackManager> (services, arrangement->getMasterTrack(), chordSetMode, beats);
    }

    StateWorld world;
    std::shared_ptr<Core::Sequencer::Arrangement> chordSetTrack = world.makeArrangement ("chord_set", true);
    std::shared_ptr<Core::Sequencer::Arrangement> scaleTrack = world.makeArrangement ("scale_chord_set", true);
    juce::Uuid eightChordSet = world.addBuiltInSet (eightChords);
    bool lockOn = false;
    std::vector<std::pair<unsigned int, ColourSettings>> recoloured;
    /** What the colour does to the tracks, after it is recorded; nothing when empty. */
    std::function<void()> colourBuild;
};

// Each clip is detached before it is deleted, so the track does not go on listing the uid of a
// clip that no longer exists.
void clearMaster (Core::Sequencer::Arrangement& arrangement)
{
    const auto master = arrangement.getMasterTrack();
    for (const auto uid : master->getClipUids())
    {
        master->detachClip (uid, StateWorld::quiet);
        arrangement.deleteClip (uid, StateWorld::quiet);
    }
}

// Runs three lengths at 960 ticks per beat: 3 beats give 2880, half a beat 480, and 16 beats
// 15360. The rows share one track, so each also has to replace the clips of the row before.
TEST_F (BrowseTrackManagerTest, OneChordClipPerChordOfTheSetLaidEndToEnd)
{
    struct Row
    {
        float beats;
        double ticks;
    };
    for (const auto& row : {Row {3.0f, 2880.0}, Row {0.5f, 480.0}, Row {16.0f, 15360.0}})
    {
        SCOPED_TRACE (row.beats);
        const auto manager = make (chordSetTrack, true, row.beats);
        world.browse.setSelectedChordSetUuid (eightChordSet);

        EXPECT_EQ (StateWorld::startsOf (*chordSetTrack), slots (8, row.ticks));
        EXPECT_EQ (lengthsOf (*chordSetTrack), std::vector<double> (8, row.ticks));
        Keys expected;
        for (const auto& offsets : eightChords)
        {
            expected.emplace_back();
            for (const auto offset : offsets)
                expected.back().push_back (60 + offset);
        }
        EXPECT_EQ (StateWorld::keysOf (*chordSetTrack), expected);
        for (const auto& [uid, clip] : chordSetTrack->getClips())
            EXPECT_EQ (clip->getName(), "Chord");

        // A new selection is not an undo step, and the old clips are gone.
        EXPECT_FALSE (world.undoManager.canUndo());
        // Counts the clips of the whole arrangement, not just those on the track, so clips that
        // were detached but not deleted would be found here.
        EXPECT_EQ (chordSetTrack->getClips().size(), 8u);
    }
}

// The set is built on the first, fourth, fifth and first degrees of C major. Under the lock these
// become the same degrees of A minor: A, D, E and A, each with the minor triad that the scale has
// there.
TEST_F (BrowseTrackManagerTest, WithTheLockTheChordsAreCarriedByDegreeIntoTheBrowseScale)
{
    world.browse.setSelectedScale (StateWorld::scaleNamed ("A Minor scale"));
    const auto manager = make (chordSetTrack, true);
    const juce::Uuid cMajorSet = world.addBuiltInSet ({{0, 4, 7}, {5, 9, 12}, {7, 11, 14}, {0, 4, 7}});

    world.browse.setSelectedChordSetUuid (cMajorSet);
    // The A minor scale is already selected at this point, yet the chords stay as they are,
    // because the lock is still off.
    EXPECT_EQ (clipNames (*chordSetTrack), (std::vector<std::string> {"C maj", "F maj", "G maj", "C maj"}));

    lockOn = true;
    // Setting lockOn tells the manager nothing by itself. Selecting the same set again makes it
    // rebuild, and it then reads the new value.
    world.browse.setSelectedChordSetUuid (cMajorSet);
    EXPECT_EQ (clipNames (*chordSetTrack), (std::vector<std::string> {"A min", "D min", "E min", "A min"}));
    EXPECT_EQ (StateWorld::startsOf (*chordSetTrack), slots (4, 3840.0));
}

// No colourBuild is set in this test, so the colour callback only records its call and the plain
// triads stay on the track in both rows.
TEST_F (BrowseTrackManagerTest, TheScaleTrackHoldsTheTriadsAtTheMainOctaveAndTakesTheColour)
{
    struct Row
    {
        const char* name;
        ColourSettings colour;
        bool recolours;
    };
    const Row rows[] = {
        {"a colour re-voices the track", {1, ColourSettings::Voicing {2}}, true},
        {"no colour leaves the triads", {ColourSettings::noCategory, std::monostate {}}, false},
    };
    const auto manager = make (scaleTrack, false);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Cleared before the three settings, which together must lead to exactly one callback in
        // the coloured row and to none in the other.
        recoloured.clear();
        world.browse.setColourSettings (row.colour);
        world.browse.setMainScaleOctave (4);
        world.browse.setSelectedScale (StateWorld::scaleNamed ("D Major scale"));

        Keys expected;
        for (const auto& triad : world.browse.getSelectedScale()->getTriads (4))
            expected.push_back (triad->getMidiNotes());
        // Guards the comparison below, which would also pass if both the scale and the track gave
        // nothing.
        EXPECT_EQ (expected.size(), 7u);
        EXPECT_EQ (StateWorld::keysOf (*scaleTrack), expected);
        EXPECT_EQ (StateWorld::startsOf (*scaleTrack), slots (7, 3840.0));

        std::vector<std::pair<unsigned int, ColourSettings>> expectedColours;
        if (row.recolours)
            expectedColours.emplace_back (scaleTrack->getUid(), row.colour);
        EXPECT_EQ (recoloured, expectedColours);
        EXPECT_FALSE (world.undoManager.canUndo());
    }
}

// A colour clears the scale track and builds it anew, or builds nothing; the track shows the triads of the
// new scale only where it built nothing, whatever the track held before.
TEST_F (BrowseTrackManagerTest, AColouredScaleTrackHoldsWhatTheColourBuiltOrElseTheTriads)
{
    // Four keys, so this chord cannot be mistaken for one of the three-note triads.
    const Keys coloured {{62, 65, 69, 72}};
    const auto buildColoured = [this, &coloured]
    {
        // Empties the track first, as a colour does, so that the single clip made here is all the
        // track holds afterwards.
        clearMaster (*scaleTrack);
        const auto uid = scaleTrack->createNoteSequenceClip ("Chord", true, StateWorld::quiet);
        scaleTrack->getClip (uid)->getNoteSequence()->setChord (std::vector<std::uint8_t> {62, 65, 69, 72},
                                                                StateWorld::quiet);
        scaleTrack->getMasterTrack()->attachClip (uid, 0.0, 3840.0, StateWorld::quiet);
    };
    const auto buildEmpty = [this] { clearMaster (*scaleTrack); };

    // Taken from the scale library because D major is not selected in the Browse state yet. Octave
    // 3 must match the main scale octave that the loop sets.
    Keys triads;
    for (const auto& triad : StateWorld::scales().findScale (StateWorld::scaleNamed ("D Major scale"))->getTriads (3))
        triads.push_back (triad->getMidiNotes());

    struct Row
    {
        const char* name;
        bool heldClips;
        std::function<void()> build;
        // A reference, so each row must name an object that outlives the table. That is why the
        // empty result has a variable of its own, none, instead of a temporary.
        const Keys& expected;
    };
    const Keys none;
    // Pairs each of three outcomes, a chord built, nothing left and nothing done, with a track
    // that held clips and one that did not. An empty track alone cannot tell the last two apart:
    // after buildEmpty it must stay empty, but after no build at all it must show the triads.
    const Row rows[] = {
        {"built on a track that held clips", true, buildColoured, coloured},
        {"built on an empty track", false, buildColoured, coloured},
        {"built empty on a track that held clips", true, buildEmpty, none},
        {"built empty on an empty track", false, buildEmpty, none},
        {"nothing built on a track that held clips", true, nullptr, triads},
        {"nothing built on an empty track", false, nullptr, triads},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Brings back a neutral start for each row: no colour, and C major triads built by a fresh
        // manager. The D major selection further down is then a real change each time.
        colourBuild = nullptr;
        world.browse.setColourSettings ({ColourSettings::noCategory, std::monostate {}});
        world.browse.setMainScaleOctave (3);
        world.browse.setSelectedScale (StateWorld::scaleNamed ("C Major scale"));
        auto manager = make (scaleTrack, false);
        // Runs the update that the constructor leaves pending. If it stayed pending, it could fill
        // the track again after the clips are cleared below.
        manager->handleUpdateNowIfNeeded();
        if (!row.heldClips)
            clearMaster (*scaleTrack);
        // Choosing a colour must not touch the track by itself; the assertion checks that the row
        // still starts with the clips, or the emptiness, it asks for.
        world.browse.setColourSettings ({1, ColourSettings::Voicing {2}});
        ASSERT_EQ (scaleTrack->getMasterTrack()->getClipUids().empty(), !row.heldClips);

        recoloured.clear();
        // Installed only now, so the build runs for the D major selection and not for any of the
        // preparations above.
        colourBuild = row.build;
        world.browse.setSelectedScale (StateWorld::scaleNamed ("D Major scale"));

        EXPECT_EQ (StateWorld::keysOf (*scaleTrack), row.expected);
        // Has to stop the test on failure, since back() on an empty vector is undefined.
        ASSERT_FALSE (recoloured.empty());
        EXPECT_EQ (recoloured.back().first, scaleTrack->getUid());
        EXPECT_FALSE (world.undoManager.canUndo());

        // The manager goes first, so it cannot react while the track is emptied for the next row.
        // Dropping colourBuild also matters after the last row: it may refer to local variables of
        // this test, and the fixture outlives them.
        manager.reset();
        colourBuild = nullptr;
        clearMaster (*scaleTrack);
    }
}

// Puts both kinds of manager on one Browse state and checks that a scale change replaces only the
// scale track's clips and a chord set change only the chord set track's.
TEST_F (BrowseTrackManagerTest, EachTrackFollowsOnlyItsOwnSource)
{
    const auto chordSetManager = make (chordSetTrack, true);
    const auto scaleManager = make (scaleTrack, false);
    world.browse.setSelectedChordSetUuid (eightChordSet);
    world.browse.setSelectedScale (StateWorld::scaleNamed ("C Major scale"));

    const auto chordSetClips = chordSetTrack->getMasterTrack()->getClipUids();
    const auto scaleClips = scaleTrack->getMasterTrack()->getClipUids();
    world.browse.setSelectedScale (StateWorld::scaleNamed ("E Minor scale"));
    EXPECT_EQ (chordSetTrack->getMasterTrack()->getClipUids(), chordSetClips);
    EXPECT_NE (scaleTrack->getMasterTrack()->getClipUids(), scaleClips);

    const auto newScaleClips = scaleTrack->getMasterTrack()->getClipUids();
    // The same set as before, yet its clips must be new: selecting a set again still counts as a
    // notice to rebuild.
    world.browse.setSelectedChordSetUuid (eightChordSet);
    EXPECT_EQ (scaleTrack->getMasterTrack()->getClipUids(), newScaleClips);
    EXPECT_NE (chordSetTrack->getMasterTrack()->getClipUids(), chordSetClips);
}

TEST_F (BrowseTrackManagerTest, LengthAndLockChangesRebuildOnceLaterAsUndoSteps)
{
    // Without a colour the scale track's rebuild is recorded, which the undo list below relies on;
    // the end of this test shows the coloured case.
    world.browse.setColourSettings ({ColourSettings::noCategory, std::monostate {}});
    world.browse.setSelectedScale (StateWorld::scaleNamed ("C Major scale"));
    world.browse.setSelectedChordSetUuid (eightChordSet);
    std::unique_ptr<BrowseTrackManager> chordSetManager, scaleManager;
    {
        // As at start-up: the first build leaves no undo record.
        const Core::Sequencer::UndoManager::ScopedSuspend suspend (world.undoManager);
        // make suspends undo as well, but only until it returns. The outer suspension is what
        // keeps the two updates that follow out of the history.
        chordSetManager = make (chordSetTrack, true);
        scaleManager = make (scaleTrack, false);
        chordSetManager->handleUpdateNowIfNeeded();
        scaleManager->handleUpdateNowIfNeeded();
    }
    ASSERT_EQ (StateWorld::startsOf (*chordSetTrack), slots (8, 3840.0));
    ASSERT_EQ (StateWorld::startsOf (*scaleTrack), slots (7, 3840.0));
    EXPECT_FALSE (world.undoManager.canUndo());

    // Two changes before the message loop runs: nothing yet, then one rebuild of each track.
    for (auto* manager : {chordSetManager.get(), scaleManager.get()})
    {
        // Both lengths are set before any update runs, so only the last one counts: 3 beats at 960
        // ticks give 2880.
        manager->setChordLength (2.0f);
        manager->setChordLength (3.0f);
    }
    EXPECT_EQ (StateWorld::startsOf (*chordSetTrack), slots (8, 3840.0));
    EXPECT_TRUE (chordSetManager->isUpdatePending());
    // The scale manager goes first, which puts the chord set's step on top of the history. The
    // undo checks below depend on this order.
    scaleManager->handleUpdateNowIfNeeded();
    chordSetManager->handleUpdateNowIfNeeded();

    EXPECT_EQ (StateWorld::startsOf (*chordSetTrack), slots (8, 2880.0));
    EXPECT_EQ (StateWorld::startsOf (*scaleTrack), slots (7, 2880.0));

    // The same length announced again, as after a restore, rebuilds nothing.
    chordSetManager->setChordLength (3.0f);
    EXPECT_FALSE (chordSetManager->isUpdatePending());
    // Most recent first.
    std::vector<std::string> expected (7, "BrowseTrackManager::createAndAttachClip");
    // The list has nine entries. On top is the one step for the whole chord set, then one for each
    // of the seven triads, and at the bottom, as the oldest, the clearing of the scale track.
    expected.push_back ("BrowseTrackManager::clearClips");
    expected.insert (expected.begin(), "BrowseTrackManager::chordSetChanged");
    EXPECT_EQ (undoSteps (world.undoManager), expected);

    // Undo brings the chord set back as it was laid out before, in one step; redo lays it out again.
    world.undoManager.undo();
    EXPECT_EQ (StateWorld::startsOf (*chordSetTrack), slots (8, 3840.0));
    EXPECT_EQ (lengthsOf (*chordSetTrack), std::vector<double> (8, 3840.0));
    world.undoManager.redo();
    EXPECT_EQ (StateWorld::startsOf (*chordSetTrack), slots (8, 2880.0));

    // Each scale step adds or clears one triad.
    world.undoManager.undo();
    world.undoManager.undo();
    EXPECT_EQ (StateWorld::startsOf (*chordSetTrack), slots (8, 3840.0));
    EXPECT_EQ (StateWorld::startsOf (*scaleTrack), slots (6, 2880.0));

    // The lock rebuilds the chord-set track the same way.
    world.undoManager.clearUndoHistory();
    lockOn = true;
    // Only schedules the rebuild; the call after it carries it out. The flag has to be set first,
    // because the manager reads it while it builds.
    chordSetManager->chordSetLockChanged();
    chordSetManager->handleUpdateNowIfNeeded();
    EXPECT_EQ (undoSteps (world.undoManager), std::vector<std::string> {"BrowseTrackManager::chordSetChanged"});

    // A scale track that a colour re-voices is rebuilt without a record, since the colour leaves none.
    world.undoManager.clearUndoHistory();
    world.browse.setColourSettings ({1, ColourSettings::Voicing {2}});
    // Back to 4 beats, or 3840 ticks. It must differ from the current 3 beats, since setting an
    // equal length schedules nothing.
    scaleManager->setChordLength (4.0f);
    scaleManager->handleUpdateNowIfNeeded();
    EXPECT_EQ (StateWorld::startsOf (*scaleTrack), slots (7, 3840.0));
    EXPECT_EQ (recoloured.back().first, scaleTrack->getUid());
    EXPECT_FALSE (world.undoManager.canUndo());
}

TEST_F (BrowseTrackManagerTest, AManagerBuildsAtOnceAndLeavesItsTrackWhenItGoes)
{
    world.browse.setSelectedScale (StateWorld::scaleNamed ("C Major scale"));
    auto manager = make (scaleTrack, false);
    EXPECT_EQ (StateWorld::startsOf (*scaleTrack), slots (7, 3840.0));
    // The constructor does both: it builds the track at once and also leaves an update waiting,
    // which matters for the destruction below.
    EXPECT_TRUE (manager->isUpdatePending());

    // Once destroyed, it neither follows the Browse state nor runs its pending rebuild.
    manager.reset();
    const auto clips = scaleTrack->getMasterTrack()->getClipUids();
    world.browse.setSelectedScale (StateWorld::scaleNamed ("G Major scale"));
    // Gives messages that are already queued 20 milliseconds to be delivered. Without this the
    // clips would stay the same simply because nothing had a chance to run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (scaleTrack->getMasterTrack()->getClipUids(), clips);
}

// Calls the manager's steps one after another once the master track has been deleted from under
// it.
TEST_F (BrowseTrackManagerTest, AGoneTrackMakesEveryStepANoOp)
{
    const auto manager = make (chordSetTrack, true);
    chordSetTrack->deleteTrack (chordSetTrack->getMasterTrack()->getUid(), StateWorld::quiet);
    // Taken after the track is deleted, so the comparison at the end concerns only what the
    // manager does. A clip created but left unattached would raise the count.
    const auto clipCount = chordSetTrack->getClips().size();

    world.browse.setSelectedChordSetUuid (eightChordSet);
    // A uid of 0 means that no clip was made.
    EXPECT_EQ (manager->createAndAttachClip (world.browse.getSelectedChordSet()->createChords (3).front(), 0), 0u);
    manager->clearClips();
    manager->setChordLength (2.0f);
    manager->handleUpdateNowIfNeeded();
    EXPECT_EQ (chordSetTrack->getClips().size(), clipCount);
    EXPECT_FALSE (world.undoManager.canUndo());
}

TEST_F (BrowseTrackManagerTest, ANewManagerKeepsATrackThatAlreadyHoldsWhatItWouldBuild)
{
    world.browse.setColourSettings ({ColourSettings::noCategory, std::monostate {}});
    world.browse.setSelectedScale (StateWorld::scaleNamed ("C Major scale"));
    world.browse.setSelectedChordSetUuid (eightChordSet);

    struct Row
    {
        const char* name;
        bool chordSetMode;
        std::function<void (Core::Sequencer::Arrangement&)> change;
        bool kept;
    };
    // Fetches the first clip on the master track. The track must not be empty, because front() is
    // called without a check.
    const auto firstClip = [] (Core::Sequencer::Arrangement& arrangement)
    { return arrangement.getClip (arrangement.getMasterTrack()->getClipUids().front()); };
    // Each change breaks one thing that has to match: the first chord becomes 61, 65, 68 instead
    // of 60, 64, 67, the last triad starts 960 ticks late, or a ninth clip follows the eighth at
    // 30720.
    const Row rows[] = {
        {"the chord set as built", true, nullptr, true},
        {"the triads as built", false, nullptr, true},
        {"another chord", true,
         [&] (Core::Sequencer::Arrangement& arrangement) {
             firstClip (arrangement)
                 ->getNoteSequence()
                 ->setChord (std::vector<std::uint8_t> {61, 65, 68}, StateWorld::quiet);
         },
         false},
        {"a clip moved", false,
         [] (Core::Sequencer::Arrangement& arrangement)
         {
             const auto master = arrangement.getMasterTrack();
             const auto last = master->getClipUids().back();
             master->setClipStart (last, master->getClipStart (last) + 960.0, StateWorld::quiet);
         },
         false},
        {"a clip too many", true,
         [] (Core::Sequencer::Arrangement& arrangement)
         {
             const auto uid = arrangement.createNoteSequenceClip ("Chord", true, StateWorld::quiet);
             arrangement.getMasterTrack()->attachClip (uid, 8 * 3840.0, 3840.0, StateWorld::quiet);
         },
         false},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto& arrangement = row.chordSetMode ? chordSetTrack : scaleTrack;
        // Lets a temporary manager fill the track and destroys it at once, so its pending update
        // cannot undo the change that the row makes next.
        make (arrangement, row.chordSetMode).reset();
        if (row.change)
            row.change (*arrangement);
        // Read after the change, so a kept track means that the new manager touched nothing, and
        // not that it repaired the track.
        const auto before = arrangement->getMasterTrack()->getClipUids();

        // As a restore builds it: at once, then from the update it leaves pending.
        auto manager = make (arrangement, row.chordSetMode);
        manager->handleUpdateNowIfNeeded();

        EXPECT_EQ (arrangement->getMasterTrack()->getClipUids() == before, row.kept);
        // Holds in every row: a kept track already has the right number of clips, and a rebuilt
        // one returns to it, with the extra clip gone.
        EXPECT_EQ (StateWorld::keysOf (*arrangement).size(), row.chordSetMode ? 8u : 7u);
        EXPECT_FALSE (world.undoManager.canUndo());

        // Once built, a notice rebuilds as before, even of the same source; the Browse state announces no
        // scale selected again, so the notice is given here as it gives one, with undo suspended.
        const auto built = arrangement->getMasterTrack()->getClipUids();
        if (row.chordSetMode)
        {
            world.browse.setSelectedChordSetUuid (eightChordSet);
        }
        else
        {
            const Core::Sequencer::UndoManager::ScopedSuspend suspend (world.undoManager);
            manager->selectedScaleChanged (world.browse.getSelectedScale());
        }
        EXPECT_NE (arrangement->getMasterTrack()->getClipUids(), built);
    }
}

// A coloured scale track that a restore brings back was built from the scale and the colour restored with
// it: a new manager keeps it until a change asks for a rebuild. An empty one it builds and colours.
TEST_F (BrowseTrackManagerTest, ANewManagerKeepsAColouredScaleTrackAndBuildsAnEmptyOne)
{
    world.browse.setColourSettings ({1, ColourSettings::Voicing {2}});
    world.browse.setSelectedScale (StateWorld::scaleNamed ("C Major scale"));
    auto manager = make (scaleTrack, false);
    EXPECT_EQ (scaleTrack->getMasterTrack()->getClipUids().size(), 7u);
    // One colour call for the first build on an empty track. It is the baseline for the second
    // manager, which must make none.
    ASSERT_EQ (recoloured.size(), 1u);
    EXPECT_EQ (recoloured.front().first, scaleTrack->getUid());

    manager.reset();
    recoloured.clear();
    // The clips remain when their manager is destroyed, so the next manager finds the track full,
    // as it would after a restore.
    const auto before = scaleTrack->getMasterTrack()->getClipUids();
    manager = make (scaleTrack, false);
    // The pending update must leave the track alone too. Checking only after the constructor would
    // miss a rebuild that comes later.
    manager->handleUpdateNowIfNeeded();
    EXPECT_EQ (scaleTrack->getMasterTrack()->getClipUids(), before);
    EXPECT_TRUE (recoloured.empty());

    const Core::Sequencer::UndoManager::ScopedSuspend suspend (world.undoManager);
    // A direct notice for the same scale ends the keeping: the clips are replaced and the colour
    // is asked for exactly once more.
    manager->selectedScaleChanged (world.browse.getSelectedScale());
    EXPECT_NE (scaleTrack->getMasterTrack()->getClipUids(), before);
    EXPECT_EQ (recoloured.size(), 1u);
}

} // namespace
} // namespace Quorel::State
