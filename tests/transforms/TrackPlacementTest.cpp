/*
 * Checks which transforms a clip gains when it is attached to a track, and that placing again,
 * removing, undo and redo neither double nor lose them. The fixture builds tracks and clips with a
 * context that leaves no undo step, so the history holds just the placing under test. The tests
 * then compare the kinds, uids or serialized state of the clip's chain. The master transform,
 * first in the chain, comes and goes with the placing, while the modifiers belong to the note
 * sequence and outlast a plain removal.
 */
#include "tests/transforms/TransformsFixture.h"

#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/undo/ScopedTransaction.h"
#include "transforms/core/TransformFactory.h"
#include "transforms/modifiers/Octaves.h"

#include <string>

namespace Quorel::Core::Sequencer::Testing
{
namespace
{
using Names = Transform::TypeNames;

/** Stands in for the bass-follow motion kind, which the rule for a new octave modifier looks for. */
class FakeBassFollow : public Transform
{
public:
    using Transform::Transform;

    // The type index is the fake's own while the name is that of the real kind, so code that
    // compares names takes it for a bass-follow transform. Its apply leaves the notes alone, as
    // these tests look only at what is attached.
    std::type_index getTypeInfo() const override { return typeid (FakeBassFollow); }
    std::string_view getTypeName() const override { return Names::bassFollow; }
    bool apply (std::vector<TransformedNote>&) override { return true; }
};

/** Clips placed on the tracks of one arrangement through the project's factory. */
class TrackPlacementTest : public TransformsFixture
{
protected:
    // Runs before each test body, so the factory is in place by the time a clip is placed.
    TrackPlacementTest() { project.setTransformMaker (makeTransform); }

    std::shared_ptr<Track> makeTrack (Arrangement& target, bool isMaster, bool detached)
    {
        // Creation returns a uid, which is resolved to the track here. The name follows the role:
        // a master track is "Main Track", any other one "Keys".
        return target.getTrack (target.createTrack ({isMaster, isMaster ? "Main Track" : "Keys", {}, detached}, quiet));
    }

    std::shared_ptr<Clip> makeClip (Arrangement& target, bool isChord)
    {
        const auto clip =
            target.getClip (target.createClip ({Clip::noteSequenceContent, "clip"}, {false, isChord}, quiet));

        // Only a chord clip gets content, a C major triad; other clips keep an empty sequence,
        // which is enough for checks on the chain.
        if (isChord)
            clip->getNoteSequence()->setChord (std::vector<std::uint8_t> {60, 64, 67}, quiet);

        return clip;
    }

    /** The attached kinds in chain order, leaving out one transform (0: none). */
    static std::vector<std::string_view> attachedKinds (const Clip& clip, unsigned int except = 0)
    {
        std::vector<std::string_view> kinds;

        // The exception lets a test drop the motion it attached itself, so that the expected
        // chains list only what the placing adds.
        for (const auto& transform : clip.getNoteSequence()->getAttachedTransforms())
            if (transform->getUid() != except)
                kinds.push_back (transform->getTypeName());

        return kinds;
    }

    // Reads the first octaves modifier in the chain. The result is 0 both when there is none and
    // when its value is unset, so an expected 0 means little without the comparison of the chain
    // beside it.
    static int octaveOf (const Clip& clip)
    {
        for (const auto& transform : clip.getNoteSequence()->getAttachedTransforms())
            if (transform->getTypeName() == Names::octaves)
                return transform->getProperties().get<int> (Transforms::Modifiers::Octaves::octaveKey, 0);

        return 0;
    }

    // With both flags off an edit is not recorded and opens no transaction, so an undo in a test
    // cannot reach back into the set-up.
    static constexpr ActionContext quiet {.undoable = false, .newTransaction = false};
};

// Each case runs the full cycle on the shared arrangement: place, compare, undo, redo, place
// again, then clean up for the next case.
TEST_F (TrackPlacementTest, APlacedClipGetsTheModifiersOfItsTracksRole)
{
    struct Case
    {
        const char* role;
        bool isMaster;
        bool detached;
        bool withBassFollow;
        std::vector<std::string_view> chain;
        int octave;
    };

    // The chains in their kind order: chord order on the master track, note order elsewhere.
    const std::vector<Case> cases = {
        {"master track",
         true,
         false,
         false,
         {Names::master, Names::semitones, Names::velocity, Names::voicing, Names::octaves, Names::inversion,
          Names::chordDensity},
         0},
        {"master track with a motion of its own, which goes",
         true,
         false,
         true,
         {Names::master, Names::semitones, Names::velocity, Names::voicing, Names::octaves, Names::inversion,
          Names::chordDensity},
         0},
        {"other track",
         false,
         false,
         false,
         {Names::master, Names::voicing, Names::inversion, Names::octaves, Names::pitch, Names::humanize,
          Names::velocity},
         0},
        {"other track under a bass line, an octave down",
         false,
         false,
         true,
         {Names::master, Names::voicing, Names::inversion, Names::octaves, Names::pitch, Names::humanize,
          Names::velocity},
         -1},
        {"detached track",
         false,
         true,
         false,
         {Names::master, Names::semitones, Names::timing, Names::octaves, Names::humanize, Names::velocity},
         0},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.role);
        const auto track = makeTrack (*arrangement, testCase.isMaster, testCase.detached);
        // The master track gets a chord clip and the other tracks get plain ones.
        const auto clip = makeClip (*arrangement, testCase.isMaster);
        unsigned int motion = 0;

        // The motion has to be attached before the placing, because the octave of the new modifier
        // depends on it: -1 with a bass line on an ordinary track, 0 without. When there is none,
        // motion stays 0 and no kind is left out below.
        if (testCase.withBassFollow)
        {
            motion = project.createTransform<FakeBassFollow> (true, quiet);
            clip->getNoteSequence()->attachTransform (motion, quiet);
        }

        // The one recorded edit of the case, and so the step that the undo and redo below act on.
        track->attachClip (clip->getUid(), 0, 3840, userEdit);

        EXPECT_EQ (attachedKinds (*clip, motion), testCase.chain);
        EXPECT_EQ (octaveOf (*clip), testCase.octave);

        if (testCase.withBassFollow)
        {
            // The motion is left out of the chain comparison, so its fate is checked on its own:
            // gone on the master track, kept elsewhere.
            EXPECT_EQ (clip->getNoteSequence()->isTransformAttached (motion), !testCase.isMaster);
        }

        // Undo takes the clip off and releases its master transform; redo binds a new one and makes
        // no second modifier.
        undoManager.undo();
        EXPECT_FALSE (track->hasClip (clip->getUid()));
        EXPECT_TRUE (arrangement->hasNoMasterTransform (track->getUid(), clip->getUid()));
        undoManager.redo();
        EXPECT_EQ (attachedKinds (*clip, motion), testCase.chain);

        // Placing it again adds nothing.
        const auto uids = clip->getNoteSequence()->getAttachedTransformUids();
        track->attachClip (clip->getUid(), 0, 3840, quiet);
        // Comparing uids is stricter than comparing kinds: a modifier swapped for a new one of the
        // same kind would fail here.
        EXPECT_EQ (clip->getNoteSequence()->getAttachedTransformUids(), uids);

        // Clearing the history first keeps the next case's undo from reaching this track and clip;
        // the quiet deletion then adds no step of its own.
        undoManager.clearUndoHistory();
        arrangement->deleteTrack (track->getUid(), quiet);
    }
}

// Covers two ways a kind can already be present before the placing: attached to the sequence
// itself, as the inversion is, or existing as a global transform, as the octaves are.
TEST_F (TrackPlacementTest, AttachedKindsAndGlobalsAreNotMadeAgain)
{
    const auto master = makeTrack (*arrangement, true, false);
    const auto clip = makeClip (*arrangement, true);
    auto& sequence = *clip->getNoteSequence();

    const auto own = project.createTransform (Names::inversion, true, quiet);
    // A uid of 0 means that nothing was created, and the checks below would then say nothing.
    ASSERT_NE (own, 0u);
    sequence.attachTransform (own, quiet);
    const auto global = project.createGlobalTransform<Transforms::Modifiers::Octaves> (quiet);
    ASSERT_NE (global, 0u);

    master->attachClip (clip->getUid(), 0, 3840, quiet);

    const auto kinds = attachedKinds (*clip);
    // A count of one and the uid check below belong together: the count rules out a duplicate, the
    // uid shows that the one left is the transform made above.
    EXPECT_EQ (std::count (kinds.begin(), kinds.end(), Names::inversion), 1);
    EXPECT_EQ (std::count (kinds.begin(), kinds.end(), Names::octaves), 1);
    EXPECT_TRUE (sequence.isTransformAttached (own));
    EXPECT_TRUE (sequence.isTransformAttached (global)) << "the global octave stands in for an own one";
}

TEST_F (TrackPlacementTest, ModifiersFollowTheArrangementsSerializeFlagAndStayWhenTheClipIsRemoved)
{
    const auto preview = project.createArrangement ({"", "preview", false, true}, quiet);
    const auto track = makeTrack (*preview, false, false);
    const auto clip = makeClip (*preview, false);
    track->attachClip (clip->getUid(), 0, 3840, quiet);

    const auto attached = clip->getNoteSequence()->getAttachedTransforms();
    // An empty list would let the loop below pass without checking anything, and front() needs at
    // least one entry.
    ASSERT_FALSE (attached.empty());

    for (const auto& transform : attached)
        EXPECT_FALSE (transform->shouldSerialize()) << transform->getTypeName();

    // Removing the clip releases its master transform; the modifiers stay with the sequence.
    const auto master = attached.front();
    ASSERT_EQ (master->getTypeName(), Names::master);
    track->detachClip (clip->getUid(), quiet);

    // The lookup goes through the project, so this shows that the master transform has left the
    // project and not just the chain.
    EXPECT_EQ (project.getTransform (master->getUid()).lock(), nullptr);
    auto kinds = attachedKinds (*clip);
    const std::vector<std::string_view> expected {Names::voicing, Names::inversion, Names::octaves,
                                                  Names::pitch,   Names::humanize,  Names::velocity};
    // These are the kinds an ordinary track gives, in the same order, without the leading master.
    EXPECT_EQ (kinds, expected);

    // Placing it back binds a new master transform and adds no second modifier.
    track->attachClip (clip->getUid(), 0, 3840, quiet);
    kinds = attachedKinds (*clip);
    EXPECT_EQ (kinds.front(), Names::master);
    // Six modifiers stayed and one master came back, so the chain has seven entries.
    EXPECT_EQ (kinds.size(), expected.size() + 1);
}

// Here the clip is created and placed in one transaction, and the whole project is compared in
// serialized form. That also catches a transform that is left in the project without being
// attached to a clip.
TEST_F (TrackPlacementTest, UndoTakesOutTheTransformsAPlacingMadeAndRedoGivesTheSameOnesBack)
{
    struct Case
    {
        const char* name;
        bool isMaster, detached, isChord;
    };
    // The chord flag is separate from the role, so an ordinary track is tested with a chord clip
    // as well.
    const Case cases[] = {
        {"chord track", true, false, true},
        {"keys track", false, false, true},
        {"detached track", false, true, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto track = makeTrack (*arrangement, c.isMaster, c.detached);
        undoManager.clearUndoHistory();
        // Taken after the track exists and before the clip does, so it is the exact state that one
        // undo has to restore.
        const auto before = project.serialize();

        unsigned int clipUid = 0;
        {
            // Both edits use the default context and join this transaction, so a single undo takes
            // back the creation and the placing. The scope must close before that undo.
            const ScopedTransaction gesture (undoManager, "Gesture");
            clipUid = arrangement->createClip ({Clip::noteSequenceContent, "clip"}, {false, c.isChord}, {});
            track->attachClip (clipUid, 0, 3840, {});
        }
        const auto clip = arrangement->getClip (clipUid);
        const auto made = clip->getNoteSequence()->getAttachedTransforms();
        // More than one means the master and at least one modifier, so the checks below cover both
        // sorts.
        ASSERT_GT (made.size(), 1u);
        const auto after = project.serialize();

        undoManager.undo();
        EXPECT_TRUE (project.serialize() == before) << "no transform of the placing is left in the project";
        for (const auto& transform : made)
            EXPECT_EQ (project.getTransform (transform->getUid()).lock(), nullptr) << transform->getTypeName();

        undoManager.redo();
        EXPECT_TRUE (project.serialize() == after) << "the same transforms, with the same uids, are back";
        // The list was taken before the undo, so newly made transforms of the same kinds would not
        // do.
        EXPECT_EQ (clip->getNoteSequence()->getAttachedTransforms(), made);
        const auto master = project.getTransform (made.front()->getUid()).lock();
        ASSERT_NE (master, nullptr);
        ASSERT_EQ (master->getTypeName(), Names::master);
        // A missing property reads as 0, so a master transform that came back without its binding
        // shows up here.
        EXPECT_EQ (master->getProperties().get<unsigned int> ("clipUid", 0), clipUid) << "bound to its clip again";
    }
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
