/*
 * Checks an arrangement as the holder of tracks, clips and scenes: edits under undo and redo, uid
 * counters and lookups, observer events, clip copying, cleanup, and reading and writing documents.
 * States are compared as one line of text, and events as strings that a recorder puts in a log.
 * Setup uses quiet edits, and the history is cleared where undo steps are counted. Reading has two
 * stages: deserialize returns a function, and observers hear of the read when that function is
 * called.
 */
#include "tests/sequencer/ModelFixture.h"

#include "sequencer/model/ModelKeys.h"
#include "sequencer/notes/Chord.h"
#include "sequencer/undo/ScopedTransaction.h"
#include "theory/core/ChordsData.h"
#include "theory/scales/ScalesData.h"

#include <functional>
#include <sstream>

namespace Quorel::Core::Sequencer::ModelTesting
{
namespace
{

// GoogleTest makes a new fixture for each test, so uids and counters start over. The master track
// is made here, ahead of the tracks that tests add, and so stands first in the list until a test
// changes that.
class ArrangementTest : public ModelFixture
{
protected:
    /** Everything the operations below can change, as text, so states compare at a glance. */
    static std::string stateOf (const Arrangement& a)
    {
        std::ostringstream out;
        out << "tracks";

        for (const auto& track : a.getTracks())
        {
            // Tracks print in list order, so a reorder changes the text. Track names, content
            // offsets and note values are left out, and tests that depend on them check them
            // separately.
            out << " " << track->getUid() << (track->isMaster() ? "M" : "") << "[";

            for (auto uid : track->getClipUids())
                out << uid << "@" << track->getClipStart (uid) << "+" << track->getClipLength (uid) << " ";

            out << "]";
        }

        out << " | clips";

        for (const auto& [uid, clip] : a.getClips())
        {
            out << " " << uid << ":" << clip->getName();

            // A null sequence is passed over, so such a clip prints just its uid and name.
            if (const auto* sequence = clip->getNoteSequence())
                out << "(" << sequence->getNotes().size() << " notes, " << sequence->getAttachedTransformUids().size()
                    << " transforms)";
        }

        out << " | scenes";

        for (const auto& [uid, scene] : a.getScenes())
            out << " " << uid << ":" << scene->name << "@" << scene->start << "+" << scene->length;

        // Read as unsigned int with 0 as the fallback, so a missing binding and a binding to no
        // scene print the same.
        out << " | bound " << a.getProperties().get<unsigned int> (ModelKeys::boundScene, 0u) << " | global "
            << a.shouldApplyGlobalMotionTransform();
        return out.str();
    }

    std::shared_ptr<Track> master = makeTrack (*arrangement, "Main Track", true);
};

// Uids count from 1, which leaves 0 free to mean none, as in the result of a refused track or of a
// first track's predecessor.
TEST_F (ArrangementTest, AFreshArrangementHoldsNothingAndCountsFromOne)
{
    auto fresh = project.createArrangement ({"Sketch", "sketch", false, false}, quiet);

    EXPECT_TRUE (fresh->getTracks().empty());
    EXPECT_TRUE (fresh->getClips().empty());
    EXPECT_TRUE (fresh->getScenes().empty());
    EXPECT_EQ (fresh->getProperties().get<int> (ModelKeys::nextSceneNumber, 0), 1);
    // The fallback of 99 differs from the expected 0, so this passes only if the key is present
    // with that value. The counter above does the same with a fallback of 0 and an expected 1.
    EXPECT_EQ (fresh->getProperties().get<unsigned int> (ModelKeys::boundScene, 99u), 0u);
    EXPECT_EQ (fresh->getNextClipUid(), 1u);
    EXPECT_EQ (fresh->getNextTrackUid(), 1u);
    EXPECT_EQ (fresh->getNextSceneUid(), 1u);
    EXPECT_EQ (fresh->getName(), "Sketch");
    EXPECT_EQ (fresh->getIdentifier(), "sketch");
    EXPECT_FALSE (fresh->shouldSerialize());
    EXPECT_FALSE (fresh->shouldApplyGlobalMotionTransform());
    EXPECT_FALSE (undoManager.canUndo()) << "construction records nothing";
}

// Each operation is one undo step under its own name; undo gives back the state before it, redo
// the state after it.
TEST_F (ArrangementTest, EveryOperationUndoesAndRedoesAsItsNamedTransaction)
{
    // Verse is placed on the master and Loose on the bass, so deleting a clip or a track has a
    // placement to restore on undo, while Keys stays empty and free to move.
    auto verse = makeClip (*arrangement, {{0, -1, 60}, {0, -1, 64}}, true, false, "Verse");
    auto loose = makeClip (*arrangement, {{0, 240, 48}}, false, false, "Loose");
    auto bass = makeTrack (*arrangement, "Bass");
    auto keys = makeTrack (*arrangement, "Keys");
    master->attachClip (verse->getUid(), 0, 3840, quiet);
    bass->attachClip (loose->getUid(), 0, 960, quiet);
    arrangement->createScene (0, 3840, "Intro", quiet);
    // No clip lies under Gap, so cleanupUnusedClips drops this scene too, and undoing it has to
    // restore scenes as well as clips.
    arrangement->createScene (7680, 3840, "Gap", quiet);
    makeTransform ("velocityTransform");
    undoManager.clearUndoHistory();

    const auto chord = MusicTheory::ChordsData::getInstance()->getChordBySymbol ("C maj");
    ASSERT_NE (chord, nullptr);

    struct Operation
    {
        const char* name;
        std::function<void()> run;
    };

    // The bass is deleted rather than the master, because undoing the deletion of the first track
    // puts it last and the state would not match the one before. The four ways of making a clip
    // share the name createClip, and binding a scene is a property write, hence
    // Properties::setAny.
    const Operation operations[] = {
        {"Arrangement::createTrackAfter",
         [&] {
             arrangement->createTrackAfter ({false, "Pad", {}, false}, master->getUid(), userEdit);
         }},
        {"Arrangement::createTrackAtBegin",
         [&] {
             arrangement->createTrackAtBegin ({false, "Lead", {}, false}, userEdit);
         }},
        {"Arrangement::deleteTrack", [&] { arrangement->deleteTrack (bass->getUid(), userEdit); }},
        {"Arrangement::reorderTrack", [&] { arrangement->reorderTrack (keys, master->getUid(), userEdit); }},
        {"Arrangement::createClip",
         [&] {
             arrangement->createClip ({Clip::noteSequenceContent, "New"}, {}, userEdit);
         }},
        {"Arrangement::createClip", [&] { arrangement->createNoteSequenceClip ("Chords", true, userEdit); }},
        {"Arrangement::createClip", [&] { arrangement->createChordClip (chord, userEdit); }},
        {"Arrangement::createClip", [&] { arrangement->copyClip (verse, userEdit); }},
        {"Arrangement::deleteClip", [&] { arrangement->deleteClip (verse->getUid(), userEdit); }},
        {"Arrangement::cleanupUnusedClips",
         [&]
         {
             // Made quietly inside the step, so undoing the cleanup brings the orphan back
             // although it was not there before the step. This entry is therefore checked for the
             // name Orphan and not for an equal state.
             arrangement->createNoteSequenceClip ("Orphan", false, quiet);
             arrangement->cleanupUnusedClips (userEdit);
         }},
        {"Arrangement::setShouldApplyGlobalMotionTransform",
         [&] { arrangement->setShouldApplyGlobalMotionTransform (false); }},
        {"Arrangement::createScene", [&] { arrangement->createScene (3840, 1920, "Bridge", userEdit); }},
        {"Properties::setAny", [&] { arrangement->setBoundScene (1, userEdit); }},
    };

    // The rounds share one history: the last undo of a round empties the undo side, and the next
    // recorded edit replaces what could be redone. A new snapshot is needed in each round because
    // the orphan stays once its round is over.
    for (const auto& operation : operations)
    {
        SCOPED_TRACE (operation.name);
        const auto before = stateOf (*arrangement);

        operation.run();
        const auto after = stateOf (*arrangement);
        EXPECT_NE (after, before);
        EXPECT_EQ (lastTransactionName(), operation.name);

        ASSERT_TRUE (undoManager.undo());
        if (std::string (operation.name) == "Arrangement::cleanupUnusedClips")
            EXPECT_NE (stateOf (*arrangement).find ("Orphan"), std::string::npos);
        else
            EXPECT_EQ (stateOf (*arrangement), before);

        // Kept apart from the state before, as the two differ in the cleanup round; the second
        // undo has to land on this one again.
        const auto undone = stateOf (*arrangement);
        ASSERT_TRUE (undoManager.redo());
        EXPECT_EQ (stateOf (*arrangement), after);

        ASSERT_TRUE (undoManager.undo());
        EXPECT_EQ (stateOf (*arrangement), undone);
        EXPECT_FALSE (undoManager.canUndo()) << "the operation was exactly one undo step";
    }
}

// The copy is announced when it is added and once more when its content is in place, so an
// observer that reads the clip at the first event sees it unfinished. The step carries the name of
// the createClip call that copyClip goes through.
TEST_F (ArrangementTest, CopyClipIsOneStepWithTheCopyAnnouncedAgainOnceComplete)
{
    auto verse = makeClip (*arrangement, {{0, -1, 60}}, true);
    Log log;
    ArrangementRecorder recorder (log);
    // Declared after log and recorder and so destroyed before them: the arrangement stops calling
    // the recorder while it is still alive.
    ScopedObserver<ArrangementRecorder, Arrangement> registration (&recorder, arrangement.get());
    undoManager.clearUndoHistory();

    const auto copyUid = arrangement->copyClip (verse, userEdit);

    EXPECT_EQ (log.count ("clipAdded:" + std::to_string (copyUid)), 2);
    EXPECT_EQ (lastTransactionName(), "Arrangement::createClip");
    undoManager.undo();
    EXPECT_EQ (arrangement->getClip (copyUid), nullptr);
    EXPECT_FALSE (undoManager.canUndo());
}

// A clip added twice is announced twice; removing it must end every registration, or the clip,
// still held by the undo history, would call a destroyed arrangement.
TEST_F (ArrangementTest, RemovingAClipEndsEveryRegistrationOnIt)
{
    auto clip = makeClip (*arrangement, {});
    Log log;
    ArrangementRecorder recorder (log);
    ScopedObserver<ArrangementRecorder, Arrangement> registration (&recorder, arrangement.get());
    // Taken while the arrangement already watches the clip once. The count goes one above this
    // after the second add and one below it after the removal, which shows that both registrations
    // are gone.
    const auto baseline = clip->getNumObservers();

    arrangement->addClip (userEdit, clip);
    // A uid has one entry in the map, so adding the clip again does not list it twice.
    EXPECT_EQ (arrangement->getClips().size(), 1u);
    EXPECT_EQ (clip->getNumObservers(), baseline + 1);
    EXPECT_EQ (log.count ("clipAdded:" + std::to_string (clip->getUid())), 1);

    arrangement->removeClip (userEdit, clip);
    EXPECT_EQ (clip->getNumObservers(), baseline - 1);
    EXPECT_EQ (arrangement->getClip (clip->getUid()), nullptr);
    EXPECT_EQ (log.count ("clipRemoved:" + std::to_string (clip->getUid())), 1);

    // A copy is registered twice; after its deletion and the arrangement's end, the clip (kept by
    // the history) is observed by nobody.
    auto other = project.createArrangement ({}, quiet);
    auto source = makeClip (*other, {{0, 240, 60}});
    // The shared pointer keeps the clip alive past its deletion, so its observers can still be
    // counted.
    auto copy = other->getClip (other->copyClip (source, userEdit));
    other->deleteClip (copy->getUid(), userEdit);
    EXPECT_EQ (copy->getNumObservers(), 0u);
}

// The list grows in this order: Main Track and B, then C after B, D at the end because 999 matches
// nothing, E right after the master, and F in front.
TEST_F (ArrangementTest, TracksAreInsertedAfterTheFirstMatchOrAtTheEnd)
{
    const auto b = arrangement->createTrack ({false, "B", {}, false}, quiet);
    const auto c = arrangement->createTrackAfter ({false, "C", {}, false}, b, quiet);
    const auto d = arrangement->createTrackAfter ({false, "D", {}, false}, 999, quiet);
    const auto e = arrangement->createTrackAfter ({false, "E", {}, false}, master->getUid(), quiet);
    const auto f = arrangement->createTrackAtBegin ({false, "F", {}, false}, quiet);

    std::vector<std::string> names;
    for (const auto& track : arrangement->getTracks())
        names.push_back (track->getName());

    EXPECT_EQ (names, (std::vector<std::string> {"F", "Main Track", "E", "B", "C", "D"}));
    // E was made after B but stands before it, so the neighbour follows the list and not the uids.
    // The first track has no predecessor and gives 0.
    EXPECT_EQ (arrangement->getPreviousTrackUid (b), e);
    EXPECT_EQ (arrangement->getPreviousTrackUid (f), 0u);
    EXPECT_EQ (arrangement->getMasterTrack(), master);
    EXPECT_EQ (arrangement->getNonMasterTracks().size(), 5u);

    // Both ends are included, and swapping the arguments changes nothing: E to C gives E, B and C.
    // An unknown end gives an empty list.
    const auto between = arrangement->getTracksBetween (c, e);
    EXPECT_EQ (between, arrangement->getTracksBetween (e, c));
    ASSERT_EQ (between.size(), 3u);
    EXPECT_EQ (between.front()->getUid(), e);
    EXPECT_EQ (between.back()->getUid(), c);
    EXPECT_EQ (arrangement->getTracksBetween (d, d).size(), 1u);
    EXPECT_TRUE (arrangement->getTracksBetween (d, 999).empty());
}

// The refusal comes before a uid is used up or a step recorded, so the next accepted track gets
// the uid that was next at the start.
TEST_F (ArrangementTest, ASecondMasterTrackIsRefusedWithoutUsingAUid)
{
    const auto next = arrangement->getNextTrackUid();
    undoManager.clearUndoHistory();

    EXPECT_EQ (arrangement->createTrack ({true, "Second", {}, false}, userEdit), 0u);
    EXPECT_EQ (arrangement->createTrackAtBegin ({true, "Second", {}, false}, userEdit), 0u);
    EXPECT_FALSE (undoManager.canUndo());
    EXPECT_EQ (arrangement->createTrack ({false, "Bass", {}, false}, userEdit), next);
}

// The master starts ahead of the bass and comes back behind it, so undo restores the track and its
// clip but not the place of a first track.
TEST_F (ArrangementTest, DeletingATrackDeletesItsClipsAndUndoPutsTheFirstTrackLast)
{
    auto bass = makeTrack (*arrangement, "Bass");
    auto clip = makeClip (*arrangement, {{0, -1, 60}}, true);
    master->attachClip (clip->getUid(), 0, 960, quiet);
    undoManager.clearUndoHistory();

    arrangement->deleteTrack (master->getUid(), userEdit);
    EXPECT_EQ (arrangement->getClip (clip->getUid()), nullptr);
    EXPECT_EQ (arrangement->getTracks().size(), 1u);

    // The checks compare shared pointers, so the very same track and clip objects must return and
    // not rebuilt ones with equal uids. Pointers held from before the deletion therefore stay
    // valid.
    undoManager.undo();
    EXPECT_EQ (arrangement->getTracks().back(), master);
    EXPECT_EQ (arrangement->getClip (clip->getUid()), clip) << "the same clip comes back";
    EXPECT_TRUE (master->hasClip (clip->getUid()));
    EXPECT_FALSE (undoManager.canUndo());
}

TEST_F (ArrangementTest, ReorderingAnnouncesOnceAndUndoRedoStayQuiet)
{
    auto b = makeTrack (*arrangement, "B");
    auto c = makeTrack (*arrangement, "C");
    Log log;
    ArrangementRecorder recorder (log);
    ScopedObserver<ArrangementRecorder, Arrangement> registration (&recorder, arrangement.get());

    // In turn: the master cannot move, B already follows the master, B cannot go after itself, and
    // a null track is ignored.
    arrangement->reorderTrack (master, c->getUid(), userEdit);
    arrangement->reorderTrack (b, master->getUid(), userEdit);
    arrangement->reorderTrack (b, b->getUid(), userEdit);
    arrangement->reorderTrack (nullptr, 0, userEdit);
    EXPECT_TRUE (log.events.empty()) << "a master track, or a move to where the track is, does nothing";

    // The order goes from Main Track, B, C to Main Track, C, B, announced a single time with the
    // uid of the track that moved.
    arrangement->reorderTrack (b, c->getUid(), userEdit);
    EXPECT_EQ (log.events, (std::vector<std::string> {"trackReordered:" + std::to_string (b->getUid())}));
    EXPECT_EQ (arrangement->getTracks().back(), b);

    log.clear();
    undoManager.undo();
    // Second place is where B stood before the move. Undo and redo change the order without an
    // event, so a listener that relies on trackReordered alone does not hear of them.
    EXPECT_EQ (*std::next (arrangement->getTracks().begin()), b);
    undoManager.redo();
    EXPECT_EQ (arrangement->getTracks().back(), b);
    EXPECT_TRUE (log.events.empty());
}

// A clip's track, a track by uid and a lane's end are kept by index: after every kind of placement
// and track change, and a read of a document listing one track twice, they match a walk.
TEST_F (ArrangementTest, TrackLookupsFollowEveryPlacementAndTrackChange)
{
    auto bass = makeTrack (*arrangement, "Bass");
    auto keys = makeTrack (*arrangement, "Keys");
    const auto a = makeClip (*arrangement, {{0, 240, 60}})->getUid();
    const auto b = makeClip (*arrangement, {{0, 240, 62}})->getUid();
    const auto c = makeClip (*arrangement, {{0, -1, 64}}, true)->getUid();
    // The uid outlasts the reads further down, after which keys is looked up by it instead of
    // through the pointer taken here.
    const auto keysUid = keys->getUid();

    // The reference answer for a clip's track: the first track in list order that holds the clip,
    // or 0. It is written 0u because the returns of a lambda without a stated type must agree.
    const auto walkedTrackOf = [this] (unsigned int clipUid)
    {
        for (const auto& track : arrangement->getTracks())
            if (track->hasClip (clipUid))
                return track->getUid();

        return 0u;
    };

    // The reference answer for a track's end: the largest start plus length, or 0 for a track
    // without clips.
    const auto walkedEnd = [] (const Track& track)
    {
        auto end = 0.0;

        for (const auto uid : track.getClipUids())
            end = std::max (end, track.getClipStart (uid) + track.getClipLength (uid));

        return end;
    };

    // The steps build on one another, so their order matters. Clip a belongs to keys, then to
    // bass, which is listed earlier, then to keys once it moves ahead, and to bass again after the
    // detach. Resizing a makes keys end at 960 + 9600 = 10560; after the detach b sets the end, at
    // 7680 + 960 = 8640.
    const std::vector<std::pair<std::string, std::function<void()>>> steps {
        {"attached to keys", [&] { keys->attachClip (a, 960, 960, userEdit); }},
        {"also on bass, listed first", [&] { bass->attachClip (a, 0, 480, userEdit); }},
        {"another on keys", [&] { keys->attachClip (b, 3840, 960, userEdit); }},
        {"a chord", [&] { master->attachClip (c, 0, 3840, userEdit); }},
        {"moved", [&] { keys->setClipStart (b, 7680, userEdit); }},
        {"resized past the end", [&] { keys->setClipLength (a, 9600, userEdit); }},
        {"keys before bass", [&] { arrangement->reorderTrack (keys, master->getUid(), userEdit); }},
        {"detached from keys", [&] { keys->detachClip (a, userEdit); }},
        {"length 0 detaches", [&] { keys->setClipLength (b, 0, userEdit); }},
        {"undone", [&] { undoManager.undo(); }},
        {"bass deleted", [&] { arrangement->deleteTrack (bass->getUid(), userEdit); }},
        {"deleting undone", [&] { undoManager.undo(); }},
        {"deleting redone", [&] { undoManager.redo(); }},
        {"a clip deleted", [&] { arrangement->deleteClip (b, userEdit); }},
        {"its deleting undone", [&] { undoManager.undo(); }},
        {"read back", [&] { arrangement->deserialize (arrangement->serialize())(); }},
        {"read back listing keys twice",
         [&]
         {
             // The bass is gone by now, so the last entry is keys, and repeating it gives two
             // tracks with one uid.
             auto document = arrangement->serialize();
             auto tracks = *document.getOptional<std::vector<SerializedData>> (ModelKeys::tracks);
             tracks.push_back (tracks.back());
             document.set (ModelKeys::tracks, std::move (tracks));
             arrangement->deserialize (document)();
         }},
        {"detached from the first keys", [&] { arrangement->getTrack (keysUid)->detachClip (b, userEdit); }},
    };

    for (const auto& [name, step] : steps)
    {
        step();
        SCOPED_TRACE (name);

        for (const auto& [uid, clip] : arrangement->getClips())
            EXPECT_EQ (arrangement->getTrackUidOfClip (uid), walkedTrackOf (uid)) << "clip " << uid;

        for (const auto& track : arrangement->getTracks())
        {
            // Of two tracks with one uid the first in the list must win, which is what this search
            // finds. The content ends are checked on both, as they differ once b is detached from
            // the first.
            const auto first = std::find_if (arrangement->getTracks().begin(), arrangement->getTracks().end(),
                                             [&track] (const auto& t) { return t->getUid() == track->getUid(); });
            EXPECT_EQ (arrangement->getTrack (track->getUid()), *first);
            EXPECT_EQ (track->getContentEnd(), walkedEnd (*track)) << track->getName();
        }
    }

    // Unknown uids give 0 and null, so callers can test the result instead of asking first whether
    // the uid exists.
    EXPECT_EQ (arrangement->getTrackUidOfClip (999), 0u);
    EXPECT_EQ (arrangement->getTrack (999), nullptr);
}

TEST_F (ArrangementTest, BoundSceneIsAnnouncedAndAValueOfAnotherTypeCountsAsNone)
{
    Log log;
    ArrangementRecorder recorder (log);
    ScopedObserver<ArrangementRecorder, Arrangement> registration (&recorder, arrangement.get());
    const auto scene = arrangement->createScene (0, 1920, "A", quiet);

    // No scene has uid 5, yet the change is announced with that value, while getBoundScene looks
    // the scene up and gives null. The change of name adds no boundScene event.
    arrangement->getProperties().set (ModelKeys::boundScene, 5u, userEdit);
    arrangement->getProperties().set (ModelKeys::name, std::string ("Renamed"), userEdit);
    EXPECT_EQ (log.events, (std::vector<std::string> {"boundScene:5"}));
    EXPECT_EQ (arrangement->getBoundScene(), nullptr);

    arrangement->setBoundScene (scene, userEdit);
    EXPECT_EQ (arrangement->getBoundScene(), arrangement->getScene (scene));

    // A damaged session or another instance may hold any type under the key.
    log.clear();
    // A value in std::any is matched by its exact type: the string fails, and so does the int 7,
    // because the key holds an unsigned int. Both count as 0 and are still announced.
    EXPECT_NO_THROW (arrangement->getProperties().set (ModelKeys::boundScene, std::any (std::string ("2")), userEdit));
    EXPECT_NO_THROW (arrangement->getProperties().set (ModelKeys::boundScene, std::any (7), userEdit));
    EXPECT_EQ (log.events, (std::vector<std::string> {"boundScene:0", "boundScene:0"}));
    EXPECT_EQ (arrangement->getBoundScene(), nullptr);
}

TEST_F (ArrangementTest, EveryPropertyChangeIsAnnouncedWithItsKeyThroughUndoAndRedo)
{
    // Collects the keys in the order of the notifications, so a missing, repeated or misplaced one
    // shows up in a single comparison.
    struct PropertyLog : Arrangement::Observer
    {
        void onArrangementPropertyChanged (Arrangement&, const std::string& key) override { keys.push_back (key); }
        std::vector<std::string> keys;
    } keys;
    ScopedObserver<PropertyLog, Arrangement> registration (&keys, arrangement.get());
    const auto scene = arrangement->createScene (0, 1920, "A", quiet);

    arrangement->setBoundScene (scene, userEdit);
    arrangement->getProperties().set (ModelKeys::name, std::string ("Renamed"), userEdit);
    undoManager.undo();
    undoManager.redo();

    const std::string bound = ModelKeys::boundScene, name = ModelKeys::name;
    // One entry stands for the binding and three for the name: the edit, its undo and its redo.
    // Creating the named scene announced no property.
    EXPECT_EQ (keys.keys, (std::vector<std::string> {bound, name, name, name}));
}

//==============================================================================
TEST_F (ArrangementTest, CopyOfAChordClipKeepsChordVelocitiesMuteAndItsOwnTransforms)
{
    // The velocities are neither equal nor sorted, so a copy that filled in a default or mixed up
    // their order would show.
    auto source = makeClip (*arrangement, {{0, -1, 60, 90}, {0, -1, 64, 70}, {0, -1, 67, 110}}, true, false, "C");
    auto& sequence = *source->getNoteSequence();
    const auto octaves = makeTransform ("octaveModifierTransform", 12);
    const auto voicing = makeTransform ("voiceGroupingTransform");
    const auto masterTransform = makeTransform ("masterTransform");
    // Attached in the opposite order to the one expected of the copy, so the type check further
    // down cannot pass by merely keeping the order of attachment.
    sequence.attachTransform (octaves->getUid(), quiet);
    sequence.attachTransform (voicing->getUid(), quiet);
    sequence.attachTransformToBegin (masterTransform->getUid(), quiet);
    // The clip is on no track, so the global transform is attached by hand to give the copy
    // something it has to leave out.
    const auto global = project.createGlobalTransform<NamedTransform> (quiet, std::string ("arpeggioTransform"));
    sequence.attachTransform (global, quiet);
    source->getProperties().set (ModelKeys::clipMute, true, quiet);
    ASSERT_EQ (sequence.getAttachedTransformUids().size(), 4u);

    const auto copy = arrangement->getClip (arrangement->copyClip (source, userEdit));
    auto& copied = *copy->getNoteSequence();

    EXPECT_TRUE (copied.isChord());
    EXPECT_EQ (copy->getName(), "C");
    EXPECT_TRUE (copy->isMuted());
    EXPECT_EQ (keysOf (copied), (std::vector<int> {60, 64, 67}));

    std::vector<int> velocities;
    for (const auto& note : copied.getSortedNotes())
        velocities.push_back (note->velocity);
    EXPECT_EQ (velocities, (std::vector<int> {90, 70, 110}));

    const auto copiedUids = copied.getAttachedTransformUids();
    ASSERT_EQ (copiedUids.size(), 2u) << "neither the master nor the global transform is copied";

    // The uids differ from the source's, so the copy has transforms of its own and editing one
    // does not reach the source.
    for (auto uid : copiedUids)
    {
        EXPECT_NE (uid, octaves->getUid());
        EXPECT_NE (uid, voicing->getUid());
        EXPECT_FALSE (project.getTransform (uid).lock()->isGlobal());
    }

    // A chord sequence runs voicing before octaves.
    EXPECT_EQ (typeNamesOf (project, copied),
               (std::vector<std::string> {"voiceGroupingTransform", "octaveModifierTransform"}));
    // The octave modifier comes last and still has its shift of 12, so settings are copied along
    // with the type.
    EXPECT_EQ (project.getTransform (copiedUids.back()).lock()->getProperties().get<int> ("shift", 0), 12);
}

// A detached clip's notes are stored with its modifiers taken out; a copy without those
// modifiers would sound different from its source (an octave modifier's copy an octave lower).
TEST_F (ArrangementTest, CopyOfADetachedClipKeepsItsNotesAndItsModifiers)
{
    auto source = makeClip (*arrangement, {{0, 480, 48}, {480, 480, 52}}, false, true, "Riff");
    auto& sequence = *source->getNoteSequence();
    sequence.attachTransform (makeTransform ("octaveModifierTransform", 12)->getUid(), quiet);
    // Shared by the project and so not copied, in contrast to the octave modifier attached just
    // before it.
    sequence.attachTransform (project.createGlobalTransform<NamedTransform> (quiet, std::string ("strummingTransform")),
                              quiet);

    const auto copy = arrangement->getClip (arrangement->copyClip (source, userEdit));
    auto& copied = *copy->getNoteSequence();

    EXPECT_TRUE (copied.isDetached());
    EXPECT_EQ (keysOf (copied), (std::vector<int> {48, 52}));
    EXPECT_EQ (typeNamesOf (project, copied), (std::vector<std::string> {"octaveModifierTransform"}));

    // Sorted because the check is about pitches and not about the order in which transformed notes
    // come out.
    const auto playedKeys = [] (const NoteSequence& s)
    {
        std::vector<int> keys;
        for (const auto& note : s.getTransformedNotes())
            keys.push_back (note.key);
        std::sort (keys.begin(), keys.end());
        return keys;
    };

    // The stored 48 and 52 gain the modifier's 12 semitones when played. Had the copy lost the
    // modifier, it would give 48 and 52 here too.
    EXPECT_EQ (playedKeys (copied), (std::vector<int> {60, 64}));
}

// A clip without note content and a null clip both give 0, and the unchanged clip count shows that
// no half-made copy stays behind.
TEST_F (ArrangementTest, OnlyNoteSequenceClipsAreCopied)
{
    const auto uid = arrangement->createClip ({Clip::emptyContent, "Empty"}, {}, quiet);
    const auto clips = arrangement->getClips().size();

    EXPECT_EQ (arrangement->copyClip (arrangement->getClip (uid), userEdit), 0u);
    EXPECT_EQ (arrangement->copyClip (nullptr, userEdit), 0u);
    EXPECT_EQ (arrangement->getClips().size(), clips);
}

TEST_F (ArrangementTest, DeletingAClipDetachesItFromEveryTrackInOneStep)
{
    auto bass = makeTrack (*arrangement, "Bass");
    auto clip = makeClip (*arrangement, {{0, 240, 60}});
    // This pointer keeps the transform alive, so an expired result from the project further down
    // means that the project no longer finds it, not that the object is destroyed.
    const auto own = makeTransform ("octaveModifierTransform");
    clip->getNoteSequence()->attachTransform (own->getUid(), quiet);
    // Two placements at different starts, so undo has to restore each with its own position.
    master->attachClip (clip->getUid(), 0, 960, quiet);
    bass->attachClip (clip->getUid(), 960, 960, quiet);
    undoManager.clearUndoHistory();

    arrangement->deleteClip (clip->getUid(), userEdit);
    EXPECT_FALSE (master->hasClip (clip->getUid()));
    EXPECT_FALSE (bass->hasClip (clip->getUid()));
    EXPECT_EQ (arrangement->getClip (clip->getUid()), nullptr);
    EXPECT_TRUE (project.getTransform (own->getUid()).expired()) << "an unshared transform goes with its clip";

    undoManager.undo();
    EXPECT_FALSE (undoManager.canUndo());
    EXPECT_EQ (master->getClipStart (clip->getUid()), 0.0);
    EXPECT_EQ (bass->getClipStart (clip->getUid()), 960.0);
    EXPECT_EQ (project.getTransform (own->getUid()).lock(), own);
}

TEST_F (ArrangementTest, CleanupKeepsPlacedAndClipboardClipsThenDropsEmptyScenes)
{
    auto placed = makeClip (*arrangement, {{0, -1, 60}}, true);
    auto orphan = makeClip (*arrangement, {{0, -1, 62}}, true);
    master->attachClip (placed->getUid(), 0, 1920, quiet);
    // The clipboard's clip has a uid of its own, apart from placed, and lies on no track, so the
    // clipboard's reference is what keeps it through a cleanup.
    ASSERT_TRUE (project.getClipClipboard().copy ({placed}));
    const auto onClipboard = project.getClipClipboard().getContent().begin()->second.front().clipUid;

    const auto kept = arrangement->createScene (0, 1920, "Kept", quiet);
    const auto empty = arrangement->createScene (3840, 1920, "Empty", quiet);

    // The one call also removes scenes without a master clip: placed lies under Kept, while
    // nothing lies under Empty.
    arrangement->cleanupUnusedClips (userEdit);
    EXPECT_NE (arrangement->getClip (placed->getUid()), nullptr);
    EXPECT_NE (arrangement->getClip (onClipboard), nullptr);
    EXPECT_EQ (arrangement->getClip (orphan->getUid()), nullptr);
    EXPECT_NE (arrangement->getScene (kept), nullptr);
    EXPECT_EQ (arrangement->getScene (empty), nullptr);

    // With the clipboard cleared nothing refers to its clip any more, and the next cleanup takes
    // it.
    project.getClipClipboard().clear();
    arrangement->cleanupUnusedClips (userEdit);
    EXPECT_EQ (arrangement->getClip (onClipboard), nullptr);
}

// A damaged document lists a track twice; the clip left only on the second listing is still placed.
TEST_F (ArrangementTest, AClipOnlyTheSecondListingOfATrackPlacesIsKeptByCleanupAndDeletedFromIt)
{
    auto keys = makeTrack (*arrangement, "Keys");
    const auto keysUid = keys->getUid();
    const auto clip = makeClip (*arrangement, {{0, 240, 60}})->getUid();
    keys->attachClip (clip, 960, 960, quiet);

    // keys was added last, so tracks.back() is its document, and the read gives the master, keys
    // and keys again under one uid.
    auto document = arrangement->serialize();
    auto tracks = *document.getOptional<std::vector<SerializedData>> (ModelKeys::tracks);
    tracks.push_back (tracks.back());
    document.set (ModelKeys::tracks, std::move (tracks));
    arrangement->deserialize (document)();
    ASSERT_EQ (arrangement->getTracks().size(), 3u);

    const auto second = arrangement->getTracks().back();
    ASSERT_NE (second, arrangement->getTrack (keysUid));
    // The uid finds the first listing, so that one alone loses the clip. Cleanup must look through
    // the tracks in the list: a lookup by uid would miss the second listing and drop a clip still
    // in use.
    arrangement->getTrack (keysUid)->detachClip (clip, quiet);
    ASSERT_TRUE (second->hasClip (clip));
    undoManager.clearUndoHistory();

    arrangement->cleanupUnusedClips (userEdit);
    EXPECT_NE (arrangement->getClip (clip), nullptr);

    arrangement->deleteClip (clip, userEdit);
    EXPECT_EQ (arrangement->getClip (clip), nullptr);
    EXPECT_FALSE (second->hasClip (clip));

    // The clip returns to the second listing, and its track still reads as keysUid because both
    // listings share that uid.
    undoManager.undo();
    EXPECT_TRUE (second->hasClip (clip));
    EXPECT_EQ (arrangement->getTrackUidOfClip (clip), keysUid);
}

// Global transforms belong on clips of the master track while the switch is on, and the switch has
// to bring clips already placed into line, not just later ones.
TEST_F (ArrangementTest, SwitchingGlobalMotionAttachesOrDetachesTheMasterClipsGlobals)
{
    auto onMaster = makeClip (*arrangement, {{0, -1, 60}}, true);
    auto elsewhere = makeClip (*arrangement, {{0, -1, 60}}, true);
    auto bass = makeTrack (*arrangement, "Bass");
    master->attachClip (onMaster->getUid(), 0, 1920, quiet);
    bass->attachClip (elsewhere->getUid(), 0, 1920, quiet);
    // Created once the clips are in place: it is attached to the one on the master and passes over
    // the one on the bass.
    const auto global = project.createGlobalTransform<NamedTransform> (quiet, std::string ("arpeggioTransform"));

    const auto attached = [&] (const Clip& clip) { return clip.getNoteSequence()->isTransformAttached (global); };
    EXPECT_TRUE (attached (*onMaster));
    EXPECT_FALSE (attached (*elsewhere));

    arrangement->setShouldApplyGlobalMotionTransform (false);
    EXPECT_FALSE (attached (*onMaster));

    arrangement->setShouldApplyGlobalMotionTransform (true);
    EXPECT_TRUE (attached (*onMaster));

    undoManager.clearUndoHistory();
    arrangement->setShouldApplyGlobalMotionTransform (true);
    EXPECT_FALSE (undoManager.canUndo()) << "setting the value it has does nothing";

    // This arrangement has no tracks, so the switch must work without a master to go through.
    auto bare = project.createArrangement ({}, quiet);
    bare->setShouldApplyGlobalMotionTransform (false);
    EXPECT_FALSE (bare->shouldApplyGlobalMotionTransform());
}

//==============================================================================
TEST_F (ArrangementTest, DocumentRoundTripsTracksClipsScenesAndRaisesCounters)
{
    auto bass = makeTrack (*arrangement, "Bass");
    auto chord = makeClip (*arrangement, {{0, -1, 60}, {0, -1, 64}}, true, false, "I");
    auto riff = makeClip (*arrangement, {{0, 240, 40}}, false, false, "Riff");
    master->attachClip (chord->getUid(), 0, 3840, quiet);
    // The third value is the content offset. stateOf does not print it, so it is checked on its
    // own after the read.
    bass->attachClip (riff->getUid(), {960, 480, 120}, quiet);
    arrangement->createScene (0, 3840, "Verse", quiet);
    // Lead has the highest track uid but stands first, so a reader that put tracks in uid order
    // would change the text.
    arrangement->createTrackAtBegin ({false, "Lead", {}, false}, quiet);
    const auto before = stateOf (*arrangement);

    // Built directly with uid 0, so the uid it has after the read must come from the document.
    auto copy = std::make_shared<Arrangement> (project, 0, undoManager, ArrangementOptions {});
    Log log;
    ArrangementRecorder recorder (log);
    ScopedObserver<ArrangementRecorder, Arrangement> registration (&recorder, copy.get());

    // Nothing is announced until the returned function runs, so observers do not hear of a read
    // that is only half done.
    auto link = copy->deserialize (arrangement->serialize());
    EXPECT_TRUE (log.events.empty());
    link();

    // The loaded properties are announced (the bound scene among them), then the reading, once.
    EXPECT_EQ (log.events, (std::vector<std::string> {"boundScene:0", "deserialized"}));
    EXPECT_EQ (copy->getUid(), arrangement->getUid());
    EXPECT_EQ (stateOf (*copy), before);
    EXPECT_EQ (copy->getIdentifier(), "arrange");
    // The counters have to come along, or the next object made in the copy could take a uid
    // already in use.
    EXPECT_EQ (copy->getNextClipUid(), arrangement->getNextClipUid());
    EXPECT_EQ (copy->getNextTrackUid(), arrangement->getNextTrackUid());
    EXPECT_EQ (copy->getNextSceneUid(), arrangement->getNextSceneUid());
    EXPECT_EQ (copy->getTrack (bass->getUid())->getClipContentOffset (riff->getUid()), 120.0);
    EXPECT_EQ (keysOf (*copy->getClip (chord->getUid())->getNoteSequence()), (std::vector<int> {60, 64}));
}

// A large arrangement holds every object's own document, in order, and what is read from it is
// placed and wired like the original.
TEST_F (ArrangementTest, ALargeArrangementWritesAndReadsEveryObjectInOrder)
{
    // 40 tracks with 60 clips make 2400 clips. Positions 0, 10, 20, 30, 40 and 50 of a track hold
    // chords, and the others hold one note.
    for (int t = 0; t < 40; ++t)
    {
        auto track = makeTrack (*arrangement, std::to_string (t));

        for (int c = 0; c < 60; ++c)
        {
            // The name t * 100 + c is unique because c stays below 100, and the start varies with
            // c, so two swapped clips would not compare equal. The key stays between 36 and 95.
            auto clip = c % 10 == 0 ? makeClip (*arrangement, {{0, -1, 60}, {0, -1, 64}, {0, -1, 67}}, true)
                                    : makeClip (*arrangement, {{c * 10.0, 240, 36 + (t + c) % 60}}, false, false,
                                                std::to_string (t * 100 + c));
            track->attachClip (clip->getUid(), c * 1920.0, 1920.0, quiet);
        }
    }

    const auto document = arrangement->serialize();
    const auto* clips = document.getOptional<std::vector<SerializedData>> (ModelKeys::clips);
    const auto* tracks = document.getOptional<std::vector<SerializedData>> (ModelKeys::tracks);
    ASSERT_NE (clips, nullptr);
    ASSERT_NE (tracks, nullptr);
    ASSERT_EQ (clips->size(), arrangement->getClips().size());
    ASSERT_EQ (tracks->size(), arrangement->getTracks().size());

    // Entries are matched by position, so the written lists must follow the order of the clip map
    // and of the track list.
    size_t i = 0;
    for (const auto& [uid, clip] : arrangement->getClips())
        EXPECT_TRUE ((*clips)[i++] == clip->serialize()) << "clip " << uid;

    i = 0;
    for (const auto& track : arrangement->getTracks())
        EXPECT_TRUE ((*tracks)[i++] == track->serialize()) << "track " << track->getUid();

    // Every clip read takes up the project's scale.
    const auto dMajor = MusicTheory::ScalesData::loadBuiltIn().getScaleByName ("D Major scale");
    // The scale changes after the document was written, and the originals follow it too. The clips
    // read are therefore compared with fresh documents of the originals and not with the entries
    // written earlier.
    project.setScaleId (dMajor->getScaleId());

    const auto before = stateOf (*arrangement);
    auto copy = project.createArrangement ({}, quiet);
    copy->deserialize (document)();
    EXPECT_EQ (stateOf (*copy), before);
    EXPECT_TRUE (copy->serialize().at (ModelKeys::tracks) == document.at (ModelKeys::tracks));

    // Every clip, chord clips included, reads back as it was written.
    for (const auto& [uid, clip] : copy->getClips())
        EXPECT_TRUE (clip->serialize() == arrangement->getClip (uid)->serialize()) << "clip " << uid;

    // Every clip read is placed and wired: it follows the project's scale and reports to its track.
    const auto firstChord = copy->getClip (arrangement->getClips().begin()->first);
    // The first clip made, at t = 0 and c = 0, has the lowest uid and is a chord, which the checks
    // on its scale depend on.
    ASSERT_TRUE (firstChord->getNoteSequence()->isChord());
    const auto gMajor = MusicTheory::ScalesData::loadBuiltIn().getScaleByName ("G Major scale");
    // A second change of scale tests the live link: a clip that took up D Major when read but did
    // not listen to the project would stay there.
    project.setScaleId (gMajor->getScaleId());
    EXPECT_EQ (firstChord->getNoteSequence()->getScaleId(), gMajor->getScaleId());

    int chordClips = 0;
    for (const auto& [uid, clip] : copy->getClips())
    {
        if (clip->getNoteSequence()->isChord())
        {
            ++chordClips;
            EXPECT_EQ ((*clip->getNoteSequence()->getChord())->getScale(), gMajor) << "clip " << uid;
        }
    }
    // Six chord positions on each of 40 tracks. The count keeps the loop above from passing
    // without having met a chord.
    EXPECT_EQ (chordClips, 40 * 6);
}

TEST_F (ArrangementTest, ReadingRaisesCountersPastTheUidsReadAndDropsUnusableEntries)
{
    // Gives the document of a clip that is built on its own and not added to the arrangement.
    // Without a uid the result is an empty document, an entry the reader has to drop.
    const auto clipDocument = [this] (std::optional<unsigned int> uid)
    {
        Clip clip (uid.value_or (0), *arrangement, &undoManager, {Clip::noteSequenceContent, "x"});
        auto data = clip.serialize();
        if (!uid.has_value())
            data = SerializedData {};
        return data;
    };

    SerializedData scene;
    scene.set (ModelKeys::sceneName, std::string ("no uid"));

    SerializedData document;
    document.set (ModelKeys::uid, 4u);
    // Of the uids 3, 9, none and 3, two clips remain. The largest uid sets the counter, 9 + 1 =
    // 10; going by the last entry would give 4 and lead to a clash at 9.
    document.set (ModelKeys::clips, std::vector<SerializedData> {clipDocument (3u), clipDocument (9u),
                                                                 clipDocument (std::nullopt), clipDocument (3u)});
    document.set (ModelKeys::scenes, std::vector<SerializedData> {scene});

    auto target = project.createArrangement ({}, quiet);
    // This clip must be gone after the read, so the count of 2 also shows that reading replaces
    // what was there.
    target->createClip ({Clip::noteSequenceContent, "old"}, {}, quiet);
    target->deserialize (document)();

    EXPECT_EQ (target->getUid(), 4u);
    EXPECT_EQ (target->getClips().size(), 2u);
    EXPECT_EQ (target->getNextClipUid(), 10u);
    EXPECT_TRUE (target->getScenes().empty());

    SerializedData noClips;
    noClips.set (ModelKeys::uid, 4u);
    auto busy = project.createArrangement ({}, quiet);
    // Twenty clips bring the counter to 21. The document has no clips to raise it, and a reset
    // would hand out uids 1 to 20 again.
    for (int i = 0; i < 20; ++i)
        busy->createNoteSequenceClip ("n", false, quiet);
    busy->deserialize (noClips)();
    EXPECT_EQ (busy->getNextClipUid(), 21u) << "counters never go back";

    const auto untouched = stateOf (*arrangement);
    // The uid is checked before the present content is given up, so an unusable document does not
    // empty the arrangement.
    arrangement->deserialize (SerializedData {})();
    EXPECT_EQ (stateOf (*arrangement), untouched) << "a document without uid changes nothing";
}

// Live sync writes clips chosen from lists built in another state; a uid that names no clip any
// more is skipped rather than failing the whole message.
TEST_F (ArrangementTest, SerializingSelectedClipsSkipsUidsWithoutAClip)
{
    auto first = makeClip (*arrangement, {}, false, false, "first");
    auto second = makeClip (*arrangement, {}, false, false, "second");

    SerializedData data;
    // The output follows the order of the request, second before first, and not the order of the
    // uids; 404 drops out without leaving a gap.
    EXPECT_NO_THROW (arrangement->serializeClips (data, {second->getUid(), 404, first->getUid()}));

    const auto* clips = data.getOptional<std::vector<SerializedData>> (ModelKeys::clips);
    ASSERT_NE (clips, nullptr);
    ASSERT_EQ (clips->size(), 2u);
    EXPECT_EQ ((*clips)[0].get<unsigned int> (ModelKeys::uid), second->getUid());
    EXPECT_EQ ((*clips)[1].get<unsigned int> (ModelKeys::uid), first->getUid());
}

TEST_F (ArrangementTest, ClipsReadWithGlobalsGetTheProjectsGlobalTransforms)
{
    const auto global = project.createGlobalTransform<NamedTransform> (quiet, std::string ("arpeggioTransform"));
    auto source = project.createArrangement ({}, quiet);
    auto clip = makeClip (*source, {{0, -1, 60}}, true);

    // The message holds just the clips asked for, not a whole arrangement, and a clip keeps its
    // uid across it.
    SerializedData message;
    source->serializeClips (message, {clip->getUid()});

    auto target = project.createArrangement ({}, quiet);
    // The true asks for the project's global transforms. The target has no master track, so it is
    // this request and not a placement that attaches them.
    target->deserializeClips (message, true)();
    const auto received = target->getClip (clip->getUid());

    ASSERT_NE (received, nullptr);
    EXPECT_TRUE (received->getNoteSequence()->isTransformAttached (global));
}

} // namespace
} // namespace Quorel::Core::Sequencer::ModelTesting
