/*
 * Drives the scene side of an arrangement and compares the outcome with short text snapshots of
 * its scenes and of the clips on a master and a bass track. Setup uses quiet edits that leave
 * nothing to undo, so the step a test then makes with userEdit is the one its undo checks see.
 * Scenes are spans given by start and length, and clips sit on tracks independently of them, so
 * operations that carry or clear content must cut clips at scene edges. The last test runs a table
 * of operations through undo and redo against the whole document.
 */
#include "tests/sequencer/ModelFixture.h"
#include "tests/sequencer/model/ModelDocument.h"

#include "sequencer/model/ModelKeys.h"

#include <cfloat>
#include <cmath>
#include <functional>
#include <sstream>

namespace Quorel::Core::Sequencer::ModelTesting
{
namespace
{

// Members are initialised after the base fixture, so arrangement exists when the tracks are made.
// GoogleTest builds a new fixture for each test, so no scene or counter carries over.
class ArrangementScenesTest : public ModelFixture
{
protected:
    /** "name@start+length" of every scene, in start order. */
    std::vector<std::string> scenesOf() const
    {
        std::vector<std::pair<double, std::string>> found;

        for (const auto& [uid, scene] : arrangement->getScenes())
        {
            std::ostringstream text;
            // The stream keeps six significant digits and drops a zero fraction, so 1920.0 reads
            // as 1920, and so does the next double above it.
            text << scene->name << "@" << scene->start << "+" << scene->length;
            found.emplace_back (scene->start, text.str());
        }

        std::stable_sort (found.begin(), found.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

        std::vector<std::string> result;

        for (const auto& entry : found)
            result.push_back (entry.second);

        return result;
    }

    /** "start+length" of every clip of a track, in start order. */
    static std::vector<std::string> clipsOf (const Track& track)
    {
        std::vector<std::string> result;

        // No sort happens here: the order is that of getClipUids, so the expected lists also check
        // that a track keeps its clips by start after cuts and moves.
        for (auto uid : track.getClipUids())
        {
            std::ostringstream text;
            text << track.getClipStart (uid) << "+" << track.getClipLength (uid);
            result.push_back (text.str());
        }

        return result;
    }

    unsigned int place (Track& track, double start, double length)
    {
        const auto clip = makeClip (*arrangement, {{0, 240, 60}});
        track.attachClip (clip->getUid(), start, length, quiet);
        return clip->getUid();
    }

    unsigned int scene (double start, double length, const char* name)
    {
        return arrangement->createScene (start, length, name, quiet);
    }

    using Strings = std::vector<std::string>;

    std::shared_ptr<Track> master = makeTrack (*arrangement, "Main Track", true);
    std::shared_ptr<Track> bass = makeTrack (*arrangement, "Bass");
};

// An empty name draws a number from nextSceneNumber: the counter goes to 2 for Scene 1, stays
// there through the undo and goes to 3 for Scene 2. A given name such as Chorus draws none.
TEST_F (ArrangementScenesTest, ADefaultNameTakesTheNextSceneNumberWhichAnUndoDoesNotGiveBack)
{
    const auto first = arrangement->createSceneAt (0, 3840, "", userEdit);

    EXPECT_EQ (scenesOf(), (Strings {"Scene 1@0+3840"}));
    EXPECT_EQ (arrangement->getProperties().get<int> (ModelKeys::nextSceneNumber, 0), 2);

    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (arrangement->getScene (first), nullptr);
    EXPECT_EQ (arrangement->getProperties().get<int> (ModelKeys::nextSceneNumber, 0), 2);

    arrangement->createSceneAt (0, 3840, "", userEdit);
    arrangement->createSceneAt (3840, 1920, "Chorus", userEdit);
    EXPECT_EQ (scenesOf(), (Strings {"Scene 2@0+3840", "Chorus@3840+1920"}));
    EXPECT_EQ (arrangement->getProperties().get<int> (ModelKeys::nextSceneNumber, 0), 3);
}

// Bridge covers 1920 to 3840, so Verse is cut at both ticks: 0 to 1920 keeps its uid, and 3840 to
// 7680 becomes a further scene of the same name.
TEST_F (ArrangementScenesTest, ASceneCreatedOverAnotherCutsItAtBothEdgesAndTakesTheMiddle)
{
    const auto verse = scene (0, 7680, "Verse");
    const auto bassClip = place (*bass, 0, 7680);

    arrangement->createSceneAt (1920, 1920, "Bridge", userEdit);

    EXPECT_EQ (scenesOf(), (Strings {"Verse@0+1920", "Bridge@1920+1920", "Verse@3840+3840"}));
    EXPECT_EQ (arrangement->getSceneStart (verse), 0) << "the front part keeps the scene";
    EXPECT_EQ (clipsOf (*bass), (Strings {"0+7680"})) << "clips stay where they were";
    EXPECT_TRUE (bass->hasClip (bassClip));

    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (scenesOf(), (Strings {"Verse@0+7680"}));
    EXPECT_FALSE (undoManager.canUndo());
}

// A cut at or next to an edge is refused, because it would leave a scene of no or almost no
// length.
TEST_F (ArrangementScenesTest, SplittingCutsOnlyStrictlyInsideAnUnkeptScene)
{
    struct Case
    {
        const char* name;
        double time;
        bool keep;
        Strings expected;
    };

    // A cut at 2880 leaves 960 ticks in front and 5760 - 2880 = 2880 behind. std::nextafter gives
    // the closest double above 1920, which an exact comparison would take as inside the scene.
    const Case cases[] {
        {"inside", 2880, false, {"Verse@1920+960", "Verse@2880+2880"}},
        {"at the start", 1920, false, {"Verse@1920+3840"}},
        {"within an epsilon of the start", std::nextafter (1920.0, 2000.0), false, {"Verse@1920+3840"}},
        {"at the end", 5760, false, {"Verse@1920+3840"}},
        {"outside", 100, false, {"Verse@1920+3840"}},
        {"negative", -1, false, {"Verse@1920+3840"}},
        {"kept", 2880, true, {"Verse@1920+3840"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto verse = scene (1920, 3840, "Verse");

        // The second argument lists uids to leave whole, so the kept case passes Verse itself with
        // a time that would otherwise cut it. The result is nonzero just when a cut was made.
        const auto back = arrangement->splitSceneAt (
            c.time, c.keep ? std::vector<unsigned int> {verse} : std::vector<unsigned int> {}, userEdit);

        EXPECT_EQ (scenesOf(), c.expected);
        EXPECT_EQ (back != 0, c.expected.size() == 2);
        EXPECT_EQ (arrangement->getSceneStart (verse), 1920);

        // Loops over a copy of the map, because deleteScene erases from the arrangement's own map
        // and would invalidate the iterator in use.
        for (const auto& entry : Arrangement::SceneMap (arrangement->getScenes()))
            arrangement->deleteScene (entry.first, false, quiet);
    }
}

// The scenes are created out of order, so a result in uid order would differ from one in start
// order. An interval is given as start and length, and the last argument is the grid that edges
// snap to before they are compared.
TEST_F (ArrangementScenesTest, ScenesOfAnIntervalOverlapItByMoreThanAnEdgeAndComeByStart)
{
    const auto late = scene (7680, 1920, "Late");
    const auto early = scene (0, 1920, "Early");
    // Ends at 3840.4: a grid of 1.0 brings that to 3840, while 0.0 leaves it alone, so the last
    // 0.4 ticks then count as an overlap.
    const auto middle = scene (1920, 1920.4, "Middle");

    using Uids = std::vector<unsigned int>;

    EXPECT_EQ (arrangement->getScenesInInterval (0, 9600, 1.0), (Uids {early, middle, late}));
    EXPECT_EQ (arrangement->getScenesInInterval (1920, 5760, 1.0), (Uids {middle})) << "touching edges do not count";
    EXPECT_EQ (arrangement->getScenesInInterval (1000, 1000, 1.0), (Uids {early, middle}));
    EXPECT_EQ (arrangement->getScenesInInterval (3840, 100, 1.0), (Uids {})) << "the end snaps to 3840";
    EXPECT_EQ (arrangement->getScenesInInterval (3840, 100, 0.0), (Uids {middle}));
    EXPECT_EQ (arrangement->getScenesInInterval (8000, 100, 1.0), (Uids {late}));
}

// Chorus covers 1920 to 3840. Deleting with content cuts a clip that reaches into that range,
// removes one inside it and leaves one that starts at 3840.
TEST_F (ArrangementScenesTest, DeletingWithContentClearsTheRangeOnEveryTrack)
{
    const auto chorus = scene (1920, 1920, "Chorus");
    place (*master, 0, 3840);
    place (*bass, 2400, 480);
    place (*bass, 3840, 960);

    arrangement->deleteScene (chorus, false, userEdit);
    EXPECT_TRUE (scenesOf().empty());
    EXPECT_EQ (clipsOf (*bass), (Strings {"2400+480", "3840+960"}));

    // Undo restores the scene under the same uid, so chorus can be deleted again, now with its
    // clips.
    ASSERT_TRUE (undoManager.undo());
    arrangement->deleteScene (chorus, true, userEdit);
    EXPECT_TRUE (scenesOf().empty());
    EXPECT_EQ (clipsOf (*master), (Strings {"0+1920"}));
    EXPECT_EQ (clipsOf (*bass), (Strings {"3840+960"}));
    EXPECT_EQ (lastTransactionName(), "Arrangement::deleteScene");

    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (scenesOf(), (Strings {"Chorus@1920+1920"}));
    EXPECT_EQ (clipsOf (*master), (Strings {"0+3840"}));
    EXPECT_EQ (clipsOf (*bass), (Strings {"2400+480", "3840+960"}));
    EXPECT_FALSE (undoManager.canUndo());
}

// Intro moves from 0 to 3840, so its content shifts by 3840 ticks, and what lay between 3840 and
// 5760, Outro and the bass clip at 4320, gives way.
TEST_F (ArrangementScenesTest, MovingASceneTakesItsClipsAlongOverWhatLayThere)
{
    const auto intro = scene (0, 1920, "Intro");
    scene (3840, 1920, "Outro");
    place (*master, 0, 1920);
    place (*bass, 960, 1440);
    place (*bass, 4320, 960);

    arrangement->moveSceneAndContent (intro, 3840, userEdit);

    EXPECT_EQ (scenesOf(), (Strings {"Intro@3840+1920"}));
    EXPECT_EQ (clipsOf (*master), (Strings {"3840+1920"}));
    // This clip ran from 960 to 2400. Its part up to 1920 lands at 4800, and the 480 ticks past
    // the scene's end remain at 1920.
    EXPECT_EQ (clipsOf (*bass), (Strings {"1920+480", "4800+960"})) << "the clip across the end leaves its tail";
    EXPECT_EQ (lastTransactionName(), "Arrangement::moveSceneAndContent");

    // Three calls must change nothing: a move to the current start, a negative target and a uid
    // without a scene.
    const auto before = documentOf (project);
    arrangement->moveSceneAndContent (intro, 3840, userEdit);
    arrangement->moveSceneAndContent (intro, -960, userEdit);
    arrangement->moveSceneAndContent (999, 0, userEdit);
    EXPECT_EQ (documentOf (project), before);
}

TEST_F (ArrangementScenesTest, DuplicatingCopiesTheSceneAndItsClipsAndTrimsAnOverlappedSource)
{
    struct Case
    {
        const char* name;
        std::optional<double> target;
        unsigned int copies; // 0: nothing done
        Strings scenes;
        Strings masterClips;
    };

    // Over the back half the copy covers 2880 to 4800, so Verse keeps 1920 to 2880 and its clip,
    // which ends at 2880, is untouched. Over the front half the copy covers 960 to 2880, so Verse
    // starts at 2880 with 960 ticks left.
    const Case cases[] {
        {"right after itself",
         std::nullopt,
         1,
         {"Verse@1920+1920", "Verse Copy 1@3840+1920"},
         {"1920+960", "3840+960"}},
        {"over its back half", 2880.0, 1, {"Verse@1920+960", "Verse Copy 1@2880+1920"}, {"1920+960", "2880+960"}},
        // The copy lands over the source's own clip, which the copy replaces.
        {"over its front half", 960.0, 1, {"Verse Copy 1@960+1920", "Verse@2880+960"}, {"960+960"}},
        {"onto its own start", 1920.0, 0, {"Verse@1920+1920"}, {"1920+960"}},
        {"before 0", -960.0, 0, {"Verse@1920+1920"}, {"1920+960"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto verse = scene (1920, 1920, "Verse");
        place (*master, 1920, 960);

        const auto copy = arrangement->duplicateScene (verse, c.target, userEdit);

        EXPECT_EQ (copy != 0, c.copies == 1);
        EXPECT_EQ (scenesOf(), c.scenes);
        EXPECT_EQ (clipsOf (*master), c.masterClips);

        if (copy != 0)
        {
            EXPECT_EQ (lastTransactionName(), "Arrangement::duplicateScene");
            ASSERT_TRUE (undoManager.undo());
            EXPECT_EQ (scenesOf(), (Strings {"Verse@1920+1920"}));
            EXPECT_EQ (clipsOf (*master), (Strings {"1920+960"}));
        }

        // The undone duplication could still be redone, and the quiet deletion below would remove
        // the scene it works on. Deleting with content leaves the next case an empty timeline.
        undoManager.clearUndoHistory();
        arrangement->deleteScene (verse, true, quiet);
    }
}

// Inserting 1920 ticks at 3840 opens a gap: Verse splits there, its back part moves to 5760, and
// Outro moves from 5760 to 7680.
TEST_F (ArrangementScenesTest, InsertingInsideASceneSplitsItAndPushesEverythingLaterBack)
{
    const auto intro = scene (0, 1920, "Intro");
    scene (1920, 3840, "Verse");
    scene (5760, 1920, "Outro");
    place (*master, 0, 1920);
    place (*bass, 3000, 1440);
    place (*bass, 6000, 480);

    const auto copy = arrangement->insertScene (intro, 3840, userEdit);

    EXPECT_NE (copy, 0u);
    EXPECT_EQ (scenesOf(), (Strings {"Intro@0+1920", "Verse@1920+1920", "Intro Copy 1@3840+1920", "Verse@5760+1920",
                                     "Outro@7680+1920"}));
    EXPECT_EQ (clipsOf (*master), (Strings {"0+1920", "3840+1920"}));
    // The clip from 3000 to 4440 is cut like the scene: 840 ticks stay in front and the other 600
    // start at 5760. The clip at 6000 shifts whole to 7920.
    EXPECT_EQ (clipsOf (*bass), (Strings {"3000+840", "5760+600", "7920+480"}));
    EXPECT_EQ (lastTransactionName(), "Arrangement::insertScene");

    EXPECT_EQ (arrangement->insertScene (intro, -1, userEdit), 0u);
    EXPECT_EQ (arrangement->insertScene (999, 0, userEdit), 0u);
}

// A trailing copy number is counted on, and a name without one starts at 1. Numbers taken by a
// scene are passed over, so B Copy 2 gives B Copy 4 because 3 exists.
TEST_F (ArrangementScenesTest, CopyNamesCountOnFromAPlainNumberAndSkipNamesTaken)
{
    scene (0, 960, "Verse Copy 1");
    scene (960, 960, "B Copy 3");

    struct Case
    {
        const char* name;
        const char* copyName;
    };

    // A number has to be plain to count: 0, the leading zero of 07, the letter in 1x and a value
    // too large for a 64-bit integer make it part of the name, which then gets a fresh suffix. The
    // source name need not belong to a scene, as A Copy 7 shows.
    static constexpr Case cases[] {
        {"Verse", "Verse Copy 2"},
        {"Verse Copy 1", "Verse Copy 2"},
        {"A Copy 7", "A Copy 8"},
        {"A Copy 0", "A Copy 0 Copy 1"},
        {"A Copy 07", "A Copy 07 Copy 1"},
        {"A Copy 1x", "A Copy 1x Copy 1"},
        {"B Copy 2", "B Copy 4"},
        {"A Copy 2 Copy 5", "A Copy 2 Copy 6"},
        {"A Copy 99999999999999999999", "A Copy 99999999999999999999 Copy 1"},
        {"", " Copy 1"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (arrangement->makeSceneCopyName (c.name), juce::String (c.copyName)) << c.name;
}

// A clip start on the scene's end is outside, while a clip end there is still inside. A clip that
// overlaps the scene but fails one condition gives nullopt.
TEST_F (ArrangementScenesTest, AClipBelongsToTheSceneHoldingItsStartUnlessItRunsPastTheEnd)
{
    const auto verse = scene (1920, 1920, "Verse");
    const auto end = 3840.0;

    struct Case
    {
        const char* name;
        double start, clipEnd;
        bool inVerse;
    };

    // The tolerance case ends one double above 3840, the kind of excess that adding start and
    // length can leave; a full tick is already too far.
    const Case cases[] {
        {"inside", 1920, 2880, true},
        {"up to the end", 2880, end, true},
        {"within the tolerance of the end", 2880, std::nextafter (end, 4000.0), true},
        {"one tick past the end", 2880, end + 1, false},
        {"starting before the scene", 960, 2880, false},
        {"starting at the end", end, 4800, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto clip = place (*bass, c.start, c.clipEnd - c.start);

        EXPECT_EQ (arrangement->getSceneUidOfClip (clip),
                   c.inVerse ? std::optional<unsigned int> (verse) : std::nullopt);
        bass->detachClip (clip, quiet);
    }

    EXPECT_EQ (arrangement->getSceneUidOfClip (makeClip (*arrangement, {})->getUid()), std::nullopt) << "on no track";
}

// A scene counts as empty when no master clip lies in it, so the clip on the bass does not save
// "Bass only".
TEST_F (ArrangementScenesTest, EmptyScenesAreFoundOnTheMasterTrackOnly)
{
    scene (0, 1920, "Empty");
    scene (1920, 1920, "Bass only");
    scene (3840, 1920, "Chords");
    place (*bass, 1920, 1920);
    place (*master, 3840, 960);

    // With no master track there is nothing to judge by, and the cleanup keeps the scene instead
    // of taking it as empty.
    auto noMaster = project.createArrangement ({"", "sketch", true, true}, quiet);
    noMaster->createScene (0, 1920, "Kept", quiet);
    noMaster->cleanupEmptyScenes (userEdit);
    EXPECT_EQ (noMaster->getScenes().size(), 1u);

    arrangement->cleanupEmptyScenes (userEdit);
    EXPECT_EQ (scenesOf(), (Strings {"Chords@3840+1920"}));
    EXPECT_EQ (lastTransactionName(), "Arrangement::cleanupEmptyScenes");
}

// The value under sceneEndTime is the length, 1920, and not the end tick, 5760. Writer and reader
// must agree on this: if the writer alone switched to a true end, Bridge would read back 5760
// ticks long.
TEST_F (ArrangementScenesTest, TheSceneDocumentHoldsTheLengthUnderItsEndKey)
{
    const auto uid = scene (3840, 1920, "Bridge");
    const auto document = arrangement->getScene (uid)->serialize();

    EXPECT_EQ (document.get<double> (ModelKeys::sceneStartTime), 3840.0);
    EXPECT_EQ (document.get<double> (ModelKeys::sceneEndTime), 1920.0);

    Scene read;
    read.deserialize (document);
    EXPECT_EQ (read.start, 3840.0);
    EXPECT_EQ (read.length, 1920.0);
    EXPECT_EQ (read.name, "Bridge");
}

// A scene split follows the caller's recording choice: recorded on its own, undoing it would leave
// the back part over a front part grown back to full length.
TEST_F (ArrangementScenesTest, AnUnrecordedOperationLeavesNothingToUndo)
{
    scene (0, 7680, "Verse");
    place (*bass, 0, 7680);
    undoManager.clearUndoHistory();

    arrangement->createSceneAt (1920, 1920, "Bridge", quiet);
    // Bridge is the sole hit, since both parts of Verse merely touch the range, and front() relies
    // on that. Deleting with content then takes 1920 to 3840 out of the bass clip.
    arrangement->deleteScene (arrangement->getScenesInInterval (1920, 1920, 1.0).front(), true, quiet);

    EXPECT_FALSE (undoManager.canUndo());
    EXPECT_EQ (scenesOf(), (Strings {"Verse@0+1920", "Verse@3840+3840"}));
    EXPECT_EQ (clipsOf (*bass), (Strings {"0+1920", "3840+3840"}));
}

// Each scene operation is one undo step named after itself; undo gives back the document before it,
// redo the document after it.
TEST_F (ArrangementScenesTest, EverySceneOperationIsOneUndoStepThatRedoesToTheSameDocument)
{
    // The layout gives the operations something to change: Empty has no master clip, Verse is long
    // enough to cut at 2880, and one bass clip crosses the edge between Intro and Verse.
    const auto intro = scene (0, 1920, "Intro");
    const auto verse = scene (1920, 3840, "Verse");
    scene (7680, 1920, "Empty");
    place (*master, 0, 1920);
    place (*master, 1920, 1920);
    place (*bass, 960, 2880);
    place (*bass, 4800, 960);
    undoManager.clearUndoHistory();

    struct Operation
    {
        const char* name;
        std::function<void()> run;
    };

    // Moving or inserting a scene also cuts and shifts others, yet the history must show the outer
    // operation's name and a single step.
    const Operation operations[] = {
        {"Arrangement::createScene", [&] { arrangement->createScene (9600, 960, "New", userEdit); }},
        // Named: a default name takes a number that an undo leaves taken.
        {"Arrangement::createSceneAt", [&] { arrangement->createSceneAt (2880, 960, "Bridge", userEdit); }},
        {"Arrangement::clearScenesInInterval",
         [&] { arrangement->clearScenesInInterval (960, 1920, true, {}, 1.0, userEdit); }},
        {"Arrangement::splitSceneAt", [&] { arrangement->splitSceneAt (2880, {}, userEdit); }},
        {"Arrangement::deleteScene", [&] { arrangement->deleteScene (verse, true, userEdit); }},
        {"Arrangement::setSceneStart", [&] { arrangement->setSceneStart (intro, 480, userEdit); }},
        {"Arrangement::setSceneLength", [&] { arrangement->setSceneLength (intro, 960, userEdit); }},
        {"Arrangement::setSceneName", [&] { arrangement->setSceneName (intro, "Opening", userEdit); }},
        {"Arrangement::moveSceneAndContent", [&] { arrangement->moveSceneAndContent (intro, 5760, userEdit); }},
        {"Arrangement::duplicateScene", [&] { arrangement->duplicateScene (intro, 960.0, userEdit); }},
        {"Arrangement::insertScene", [&] { arrangement->insertScene (intro, 2880, userEdit); }},
        {"Arrangement::addSceneCopy",
         [&] { arrangement->addSceneCopy (arrangement->getScene (verse)->serialize(), "Verse", 9600, userEdit); }},
        {"Arrangement::cleanupEmptyScenes", [&] { arrangement->cleanupEmptyScenes (userEdit); }},
    };

    for (const auto& operation : operations)
    {
        SCOPED_TRACE (operation.name);
        const auto before = documentOf (project);

        operation.run();
        // Checking that the document changed keeps an operation that did nothing from passing the
        // undo comparison trivially.
        const auto after = documentOf (project);
        EXPECT_NE (after, before);
        EXPECT_EQ (lastTransactionName(), operation.name);

        ASSERT_TRUE (undoManager.undo());
        EXPECT_EQ (documentOf (project), before);
        EXPECT_FALSE (undoManager.canUndo()) << "the operation was exactly one undo step";

        ASSERT_TRUE (undoManager.redo());
        EXPECT_EQ (documentOf (project), after);

        // Returns to the starting document for the next round; clearing the history then drops the
        // redo that is left over.
        ASSERT_TRUE (undoManager.undo());
        undoManager.clearUndoHistory();
    }

    // A setter records even a value equal to the old one; an unknown uid records nothing.
    arrangement->setSceneName (intro, "Intro", userEdit);
    EXPECT_TRUE (undoManager.canUndo());
    undoManager.clearUndoHistory();
    arrangement->setSceneStart (999, 0, userEdit);
    arrangement->deleteScene (999, true, userEdit);
    EXPECT_FALSE (undoManager.canUndo());
}

} // namespace
} // namespace Quorel::Core::Sequencer::ModelTesting
