/*
 * Tests how clips on other tracks take their notes from a chord track through the master transform
 * that placement gives them. The fixture places two chords end to end, and each test adds
 * followers, changes chords, clips or tracks, and reads back the notes that result. Further tests
 * cover the factory that makes transforms by type name or from a prototype, restoring a project
 * from its document, which track events reach which transforms, and detaching a clip. Detaching
 * turns the notes a clip plays into its own notes while its modifiers stay active.
 */
#include "tests/transforms/TransformsFixture.h"

#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "transforms/core/MasterTransform.h"
#include "transforms/core/TransformFactory.h"
#include "transforms/modifiers/Timing.h"

#include <array>
#include <functional>

namespace Quorel::Core::Sequencer::Testing
{
namespace
{
/** A chord track with C major over 0..3840 and F major over 3840..7680, and an accompaniment track. */
class MasterTransformTest : public TransformsFixture
{
protected:
    // The two chords meet at 3840 without gap or overlap, and the set-up is not recorded, so the
    // undo steps in a test are the test's own.
    MasterTransformTest()
    {
        project.setTransformMaker (makeTransform);
        master = arrangement->getTrack (arrangement->createTrack ({true, "Main Track"}, quiet));
        other = arrangement->getTrack (arrangement->createTrack ({false, "Keys"}, quiet));
        c = placeChord (*master, {60, 64, 67}, 0, 3840);
        f = placeChord (*master, {65, 69, 72}, 3840, 3840);
    }

    // The chord is set before the clip is attached, so the clip already has notes when it is
    // placed on the track.
    std::shared_ptr<Clip> placeChord (Track& track, const std::vector<std::uint8_t>& keys, double start, double length)
    {
        const auto clip =
            arrangement->getClip (arrangement->createClip ({Clip::noteSequenceContent, "chord"}, {false, true}, quiet));
        clip->getNoteSequence()->setChord (keys, quiet);
        track.attachClip (clip->getUid(), start, length, quiet);
        return clip;
    }

    // Placement attaches the master transform, so the returned clip already plays the chords it
    // lies under, if there are any.
    std::shared_ptr<Clip> placeEmpty (Track& track, double start, double length)
    {
        const auto clip = arrangement->getClip (
            arrangement->createClip ({Clip::noteSequenceContent, "empty"}, {false, false}, quiet));
        track.attachClip (clip->getUid(), start, length, quiet);
        return clip;
    }

    // Returns the first attached transform of this type, or null when the clip has none, so
    // callers that dereference it need a placed clip.
    static std::shared_ptr<MasterTransform> masterTransformOf (const Clip& clip)
    {
        for (const auto& transform : clip.getNoteSequence()->getAttachedTransforms())
            if (auto found = std::dynamic_pointer_cast<MasterTransform> (transform))
                return found;

        return {};
    }

    static constexpr ActionContext quiet {.undoable = false, .newTransaction = false};

    std::shared_ptr<Track> master, other;
    std::shared_ptr<Clip> c, f;
};

TEST_F (MasterTransformTest, PlacedClipsAreBoundAndFollowTheChordTrack)
{
    // The follower covers 1920..5760, so the chord edge at 3840 falls in its middle. Note starts
    // count from the clip's own start, which puts the second chord at 3840 - 1920 = 1920, and each
    // chord sounds for 1920 ticks.
    const auto follower = placeEmpty (*other, 1920, 3840);
    const auto transform = masterTransformOf (*follower);
    ASSERT_NE (transform, nullptr);
    // The master transform comes first in the list, so the transforms after it work on the chord
    // notes it supplies.
    EXPECT_EQ (follower->getNoteSequence()->getAttachedTransformUids().front(), transform->getUid());
    EXPECT_FALSE (transform->followsMaster());

    const auto& notes = follower->getNoteSequence()->getTransformedNotes();
    EXPECT_EQ (keysOf (notes), (std::vector<int> {60, 64, 67, 65, 69, 72}));
    EXPECT_EQ (startsOf (notes), (std::vector<double> {0, 0, 0, 1920, 1920, 1920}));
    EXPECT_EQ (lengthsOf (notes), std::vector<double> (6, 1920));
    EXPECT_FALSE (notes.front().fromChordSequence);

    // The chord clip itself spreads its notes over its own span.
    const auto& chordNotes = c->getNoteSequence()->getTransformedNotes();
    EXPECT_EQ (lengthsOf (chordNotes), std::vector<double> (3, 3840));
    EXPECT_TRUE (chordNotes.front().fromChordSequence);
    EXPECT_TRUE (masterTransformOf (*c)->followsMaster());
}

TEST_F (MasterTransformTest, AChordEditOnTheMasterTrackReRendersEveryFollowerAndUndoRestoresBoth)
{
    const auto first = placeEmpty (*other, 0, 3840);
    const auto second = placeEmpty (*other, 3840, 3840);
    // Empties the history, so the undo below can only take back the chord edit.
    undoManager.clearUndoHistory();

    f->getNoteSequence()->setChord (std::vector<std::uint8_t> {67, 71, 74}, userEdit);
    EXPECT_EQ (keysOf (second->getNoteSequence()->getTransformedNotes()), (std::vector<int> {67, 71, 74}));
    // The first follower ends at 3840, where the edited chord begins, so it must keep its notes.
    EXPECT_EQ (keysOf (first->getNoteSequence()->getTransformedNotes()), (std::vector<int> {60, 64, 67}));

    undoManager.undo();
    EXPECT_EQ (keysOf (second->getNoteSequence()->getTransformedNotes()), (std::vector<int> {65, 69, 72}));
    // Sorted because only the set of keys matters here, not the order in which the undo puts the
    // notes back.
    auto chordKeys = keysOf (f->getNoteSequence()->getTransformedNotes());
    std::sort (chordKeys.begin(), chordKeys.end());
    EXPECT_EQ (chordKeys, (std::vector<int> {65, 69, 72}));

    // Moving a chord clip re-renders the followers too.
    master->setClipStart (f->getUid(), 7680, userEdit);
    // The chord now starts at 7680, exactly where this follower ends, and the other chord stops at
    // 3840 where it begins. Touching edges do not count as overlap, so nothing is left to play.
    EXPECT_TRUE (second->getNoteSequence()->getTransformedNotes().empty());
}

TEST_F (MasterTransformTest, FollowersWithNotesOfTheirOwnAndUnboundTransformsAreLeftAlone)
{
    const auto follower = placeEmpty (*other, 0, 3840);
    // Once the clip has a note of its own, the chord notes no longer appear in what it plays.
    follower->getNoteSequence()->createNote ({72, 100, 0, 480}, quiet);
    EXPECT_EQ (keysOf (follower->getNoteSequence()->getTransformedNotes()), std::vector<int> {72});

    // Calls the transform directly with a list that already holds a note; false means it changed
    // nothing.
    auto own = notesOf ({{0, 480, 72}});
    EXPECT_FALSE (masterTransformOf (*follower)->apply (own));

    const auto zeroLength = placeEmpty (*other, 7680, 0);
    EXPECT_TRUE (zeroLength->getNoteSequence()->getTransformedNotes().empty());

    // Built by hand and never attached to a clip, so it has no span to lay chords over. It must
    // decline even an empty list, which a bound transform would fill.
    MasterTransform unbound (999, project, undoManager, true);
    std::vector<TransformedNote> none;
    EXPECT_FALSE (unbound.apply (none));

    // Taking a clip off its track deletes its master transform.
    const auto uid = masterTransformOf (*follower)->getUid();
    // The uid is read beforehand, because after the detach the clip no longer has the transform to
    // ask for it.
    other->detachClip (follower->getUid(), quiet);
    EXPECT_EQ (project.getTransform (uid).lock(), nullptr);
    EXPECT_TRUE (arrangement->hasNoMasterTransform (other->getUid(), follower->getUid()));
}

TEST_F (MasterTransformTest, TheFactoryMakesKindsByNameAndStampsOutItsPrototype)
{
    EXPECT_NE (std::dynamic_pointer_cast<MasterTransform> (
                   makeTransform (project, undoManager, "masterTransform", 5, juce::Uuid::null(), true)),
               nullptr);
    EXPECT_EQ (
        makeTransform (project, undoManager, "timingModifierTransform", 5, juce::Uuid::null(), true)->getTypeName(),
        "timingModifierTransform");
    // Type names match exactly, including case: this differs from the accepted name only in its
    // first letter and gives null, as does an empty name below.
    EXPECT_EQ (makeTransform (project, undoManager, "MasterTransform", 5, juce::Uuid::null(), true), nullptr);
    EXPECT_EQ (makeTransform (project, undoManager, "", 5, juce::Uuid::null(), true), nullptr);

    auto prototype = makeTransform (project, undoManager, "timingModifierTransform", 7, juce::Uuid::null(), true);
    // A value set on the prototype here has to survive the trip through the document and appear in
    // the copy stamped out further down.
    prototype->getProperties().set<int> ("timingDensity", 3, ActionContext::allClear());
    TransformFactory source (project, {}, prototype);
    const auto document = source.serialize();
    EXPECT_EQ (document.get<std::string> ("type"), "transformFactory");
    EXPECT_EQ (document.get<SerializedData> ("transforms").get<std::string> ("transformType"),
               "timingModifierTransform");

    int created = 0;
    // The callback counts the transforms that create makes, to show when it is called.
    TransformFactory restored (
        project, [&created] (std::shared_ptr<Transform>) { ++created; }, nullptr);
    // Reading happens in two phases: deserialize only returns a function, and the prototype exists
    // once that function has run.
    auto link = restored.deserialize (document);
    EXPECT_EQ (restored.getPrototype(), nullptr) << "nothing happens before the link step";
    link();
    ASSERT_NE (restored.getPrototype(), nullptr);

    // Edits of the prototype are not steps of the project's history.
    undoManager.clearUndoHistory();
    // Uses the context that would normally record an undo step, so an empty history afterwards
    // shows that the prototype stays outside it.
    restored.getPrototype()->getProperties().set<int> ("timingRotateIncrement", 2, userEdit);
    EXPECT_FALSE (undoManager.canUndo());

    // The copy has its own uid but takes over the prototype's current values: density 3 from the
    // document and rotate increment 2 from the edit made after loading.
    const auto copy = restored.create (project, 42, false);
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (copy->getUid(), 42u);
    EXPECT_EQ (copy->getProperties().get<int> ("timingDensity", 0), 3);
    EXPECT_EQ (copy->getProperties().get<int> ("timingRotateIncrement", 0), 2);
    EXPECT_TRUE (copy->isInitialised());
    // One call in total: making the copy triggers the callback, while restoring the prototype in
    // the link step did not.
    EXPECT_EQ (created, 1);

    TransformFactory empty (
        project, [&created] (std::shared_ptr<Transform>) { ++created; }, nullptr);
    // Without a prototype there is nothing to copy, so the result is null and the callback count
    // stays at one.
    EXPECT_EQ (empty.create (project, 43, true), nullptr);
    EXPECT_EQ (created, 1);
    EXPECT_TRUE (empty.serialize().empty());

    SerializedData unknown;
    SerializedData unknownPrototype;
    unknownPrototype.set ("transformType", std::string ("noSuchTransform"));
    unknown.set ("transforms", unknownPrototype);
    // A type name the maker does not know leaves the factory without a prototype instead of
    // breaking the load.
    empty.deserialize (unknown)();
    EXPECT_EQ (empty.getPrototype(), nullptr);
}

TEST_F (MasterTransformTest, ARestoredProjectRebindsItsMasterTransformsAndSerialisesTheSame)
{
    // Straddles both chords, so the restored clip plays correctly only if it is bound to the whole
    // chord track again.
    const auto follower = placeEmpty (*other, 1920, 3840);
    project.createGlobalTransform<Transforms::Modifiers::Timing> (ActionContext::allClear());
    const auto document = project.serialize();

    UndoManager otherUndo {30000, 30};
    Project restored {otherUndo, expressionSets};
    restored.setTransformMaker (makeTransform);
    // Runs the returned link step at once. The maker has to be in place by then, so that the
    // document's transforms can be created by type name.
    restored.deserialize (document)();

    EXPECT_TRUE (restored.serialize() == document);
    EXPECT_EQ (restored.getGlobalTransformUids().size(), 1u);

    // Uids survive the round trip, so the originals' uids find their counterparts in the restored
    // project.
    const auto arrangementCopy = restored.getArrangement (arrangement->getUid());
    ASSERT_NE (arrangementCopy, nullptr);
    const auto followerCopy = arrangementCopy->getClip (follower->getUid());
    ASSERT_NE (followerCopy, nullptr);
    EXPECT_EQ (keysOf (followerCopy->getNoteSequence()->getTransformedNotes()),
               (std::vector<int> {60, 64, 67, 65, 69, 72}));

    // The rebinding watches the restored chord track.
    const auto fCopy = arrangementCopy->getClip (f->getUid());
    fCopy->getNoteSequence()->setChord (std::vector<std::uint8_t> {67, 71, 74}, quiet);
    // Only the second half changes, since the edited chord covers just that part of the follower.
    // A stale binding would still give 65, 69, 72.
    EXPECT_EQ (keysOf (followerCopy->getNoteSequence()->getTransformedNotes()),
               (std::vector<int> {60, 64, 67, 67, 71, 74}));
}

TEST_F (MasterTransformTest, TrackEventsReachTheMasterTransformsTheRulesName)
{
    // Counts requests to reapply, not the runs that may follow from them.
    struct Counter : public Transform::Observer
    {
        void onTransformNeedsReapply (Transform&) override { ++count; }
        int count = 0;
    };

    const auto first = placeEmpty (*other, 0, 3840);
    const auto second = placeEmpty (*other, 3840, 3840);
    Counter onFirst, onSecond, onChord, onOtherChord;
    // The registrations are declared after the counters they point to, so they are destroyed first
    // and do not outlive them.
    ScopedObserver<Counter, Transform> r1 (&onFirst, masterTransformOf (*first).get());
    ScopedObserver<Counter, Transform> r2 (&onSecond, masterTransformOf (*second).get());
    ScopedObserver<Counter, Transform> r3 (&onChord, masterTransformOf (*c).get());
    ScopedObserver<Counter, Transform> r4 (&onOtherChord, masterTransformOf (*f).get());

    struct Case
    {
        const char* event;
        std::function<void()> run;
        std::array<int, 4> expected; // first, second, the moved or resized chord clip, the other chord clip
    };

    // The cases build on one another, since the clips stay where the previous case left them.
    // Moving c to 10 makes it end at 3850, ten ticks into f. The first follower moves to 10 too
    // and so reaches f as well, which is why the resize case gives it three calls: the resize and
    // the change of each chord clip. Cutting c to 3000 ends the overlap at 3010.
    const std::vector<Case> cases = {
        // The clips under the chord clip before or after hear the move, then the change of every
        // chord clip the move re-rendered: the moved one, and the other one, which it now overlaps.
        // Each of the two chord clips lays out the other over their overlap, so each hears the
        // other's change as well.
        {"a chord clip moves", [&] { master->setClipStart (c->getUid(), 10, quiet); }, {2, 3, 2, 2}},
        {"a follower moves", [&] { other->setClipStart (first->getUid(), 10, quiet); }, {1, 0, 0, 0}},
        // The resized chord clip leaves the other one, which lays itself out again; the second
        // follower hears both chord clips change.
        {"a chord clip is resized", [&] { master->setClipLength (c->getUid(), 3000, quiet); }, {3, 3, 1, 2}},
        {"a follower is resized", [&] { other->setClipLength (second->getUid(), 3000, quiet); }, {0, 1, 0, 0}},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.event);
        // Only the counters start over between cases; the positions and lengths carry on.
        onFirst.count = onSecond.count = onChord.count = onOtherChord.count = 0;
        testCase.run();
        EXPECT_EQ ((std::array<int, 4> {onFirst.count, onSecond.count, onChord.count, onOtherChord.count}),
                   testCase.expected);
    }
}

TEST_F (MasterTransformTest, DetachingFreezesWhatTheClipPlaysAndUndoGivesItBack)
{
    using Transforms::Modifiers::Timing;

    const auto follower = placeEmpty (*other, 0, 3840);
    auto& sequence = *follower->getNoteSequence();
    const auto halving = project.createTransform<Timing> (true, quiet);
    // Halves the lengths: the chord notes would fill the clip's 3840 ticks, and the modifier makes
    // them 1920.
    project.getTransform (halving).lock()->getProperties().set<float> (Timing::lengthKey, 0.5f, quiet);
    sequence.attachTransform (halving, quiet);
    const auto global = project.createGlobalTransform<Timing> (ActionContext::allClear());
    sequence.attachTransform (global, quiet);
    ASSERT_EQ (lengthsOf (sequence.getTransformedNotes()), std::vector<double> (3, 1920));
    // Kept for the checks that the detach adds exactly one transform and that its undo removes it
    // again.
    const auto transformCount = project.getTransforms().size();
    undoManager.clearUndoHistory();

    sequence.setDetached (true, userEdit);
    EXPECT_EQ (undoManager.getUndoDescription(), "NoteSequence::detachClip");
    EXPECT_TRUE (sequence.isDetached());

    // The own notes have the modifier taken out, and the modifier, still active, puts it back.
    std::vector<double> ownLengths;
    for (const auto& note : sequence.getSortedNotes())
        ownLengths.push_back (note->length);
    // The played length is divided by the factor before it is stored, 1920 / 0.5 = 3840. The
    // active modifier then halves it again, so the clip sounds as it did before the detach.
    EXPECT_EQ (ownLengths, std::vector<double> (3, 3840));
    EXPECT_EQ (keysOf (sequence.getTransformedNotes()), (std::vector<int> {60, 64, 67}));
    EXPECT_EQ (lengthsOf (sequence.getTransformedNotes()), std::vector<double> (3, 1920));
    EXPECT_FALSE (sequence.isTransformAttached (global)) << "the global transform leaves the clip";
    EXPECT_TRUE (project.getTransform (halving).lock()->getProperties().get<bool> (Transform::detachedClipKey, false));
    EXPECT_EQ (project.getTransforms().size(), transformCount + 1)
        << "of the kinds that stay active, only a semitones modifier was missing: the timing modifier is attached "
           "already and placement gave the others";

    // A note drawn on the detached clip is stored without the modifier's effect.
    sequence.createNote ({72, 100, 0, 480}, quiet);
    // Drawn at 480 ticks and stored as 480 / 0.5 = 960, so it plays at the length it was drawn.
    EXPECT_EQ (sequence.getSortedNotes().back()->length, 960.0);

    // Undo gives the clip back as it was: no own notes, the global transform attached again and the
    // modifier the detach made gone from the project.
    const auto created = sequence.getAttachedTransformUids();
    undoManager.undo();
    EXPECT_FALSE (sequence.isDetached());
    // The note drawn above goes too, although it was not recorded itself: the undo returns the
    // clip to having no notes of its own.
    EXPECT_TRUE (sequence.getNotes().empty());
    EXPECT_FALSE (project.getTransform (halving).lock()->getProperties().contains (Transform::detachedClipKey))
        << "never flagged before the detach, so not flagged after its undo";
    EXPECT_EQ (lengthsOf (sequence.getTransformedNotes()), std::vector<double> (3, 1920));
    EXPECT_TRUE (sequence.isTransformAttached (global));
    EXPECT_EQ (project.getTransforms().size(), transformCount);

    // Redo brings back the same modifiers.
    undoManager.redo();
    // Three, not four: redo replays the recorded detach, and the drawn note was added without
    // being recorded.
    EXPECT_EQ (sequence.getNotes().size(), 3u);
    // The same uids in the same order show that redo restores the transforms it had rather than
    // making new ones.
    EXPECT_EQ (sequence.getAttachedTransformUids(), created);
    EXPECT_EQ (project.getTransforms().size(), transformCount + 1);

    sequence.setDetached (false, userEdit);
    EXPECT_EQ (undoManager.getUndoDescription(), "NoteSequence::reattachClip");
    // Reattaching drops the frozen notes, so the clip plays from the chord track again.
    EXPECT_TRUE (sequence.getNotes().empty());
    EXPECT_EQ (keysOf (sequence.getTransformedNotes()), (std::vector<int> {60, 64, 67}));
    EXPECT_FALSE (sequence.isTransformAttached (global)) << "reattaching does not bring the global transform back";

    undoManager.undo();
    EXPECT_TRUE (sequence.isDetached());
    // The frozen notes come back with the undo, since reattaching had discarded them.
    EXPECT_EQ (sequence.getNotes().size(), 3u);
}

TEST_F (MasterTransformTest, DetachingAMissingModifierCreatesIt)
{
    const auto follower = placeEmpty (*other, 0, 3840);
    auto& sequence = *follower->getNoteSequence();

    // No modifier was attached by hand here, unlike in the test above, so the detach itself has to
    // supply the timing one.
    sequence.setDetached (true, userEdit);

    // Placement on a track that is not detached gives no timing modifier; detaching adds one.
    const auto timing = sequence.getAttachedTransformOfType (typeid (Transforms::Modifiers::Timing), false).lock();
    ASSERT_NE (timing, nullptr);
    EXPECT_TRUE (timing->isEffective());
    EXPECT_TRUE (masterTransformOf (*follower)->isEffective()) << "the master transform stays active";
    // A second request creates nothing and returns no uids, since the detach already filled in
    // whatever was missing.
    EXPECT_EQ (sequence.createMissingModifiers (quiet), std::vector<std::uint32_t> {});
}

TEST_F (MasterTransformTest, AClipPlacedOnADetachedTrackIsDetachedWithItsModifiers)
{
    // The last value marks the track itself as detached, so the clip is detached on placement
    // without a call of its own.
    const auto detachedTrack = arrangement->getTrack (arrangement->createTrack ({false, "Own", {}, true}, quiet));
    const auto clip = placeEmpty (*detachedTrack, 0, 3840);
    auto& sequence = *clip->getNoteSequence();

    EXPECT_TRUE (sequence.isDetached());
    EXPECT_TRUE (sequence.getNotes().empty()) << "nothing played yet, so nothing is frozen";
    ASSERT_NE (masterTransformOf (*clip), nullptr);
    // Comes from the placement itself; on an ordinary track, a clip gets its timing modifier only
    // when it is detached.
    EXPECT_NE (sequence.getAttachedTransformOfType (typeid (Transforms::Modifiers::Timing), false).lock(), nullptr);

    // Its own notes play through the modifiers, not the chord track's chords.
    sequence.createNote ({72, 100, 0, 480}, quiet);
    EXPECT_EQ (keysOf (sequence.getTransformedNotes()), std::vector<int> {72});
    // The chord notes under the clip can still be read separately, even though a detached clip
    // does not play them.
    EXPECT_EQ (keysOf (sequence.getMasterTransformedNotes()), (std::vector<int> {60, 64, 67}));
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
