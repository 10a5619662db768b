/*
 * Builds one song that touches many kinds of saved state, writes it to a document and reads it
 * back, into fresh projects and into the project it came from. Two measures decide whether a
 * restore is faithful: differences compares documents key by key, and played compares the notes
 * that clips give after their transforms. The fixture's constructor creates arrangements and
 * transforms in an order the tests count on, because they expect particular uids. One test also
 * edits the restored song, to show that followers are wired to the main track again.
 */
#include "tests/transforms/TransformsFixture.h"

#include "sequencer/model/Clip.h"
#include "sequencer/model/ModelKeys.h"
#include "sequencer/model/Track.h"
#include "transforms/core/MasterTransform.h"
#include "transforms/core/TransformFactory.h"
#include "transforms/modifiers/Timing.h"

#include <functional>
#include <map>
#include <string>
#include <variant>

namespace Quorel::Core::Sequencer::Testing
{
namespace
{
using Transforms::Modifiers::Timing;

/** The paths at which two documents differ, such as "arrangements[0].clips[2].uid". */
std::vector<std::string> differences (const SerializedData& a, const SerializedData& b, const std::string& path = {})
{
    // Both documents are merged into one map by key, each entry holding a pointer into either
    // side. A pointer left null means that side lacks the key, and the map makes the order of the
    // paths independent of the order in the documents.
    std::vector<std::string> result;
    std::map<std::string, std::pair<const SerializedData::Value*, const SerializedData::Value*>> byKey;

    for (const auto& [key, value] : a)
        byKey[key].first = &value;

    for (const auto& [key, value] : b)
        byKey[key].second = &value;

    for (const auto& [key, values] : byKey)
    {
        const auto here = path.empty() ? key : path + "." + key;
        const auto [left, right] = values;

        if (left == nullptr || right == nullptr)
        {
            result.push_back (here + (left == nullptr ? " (only in the second)" : " (only in the first)"));
            continue;
        }

        const auto* leftDocument = std::get_if<SerializedData> (left);
        const auto* rightDocument = std::get_if<SerializedData> (right);
        const auto* leftList = std::get_if<std::vector<SerializedData>> (left);
        const auto* rightList = std::get_if<std::vector<SerializedData>> (right);
        std::vector<std::string> inner;

        if (leftDocument != nullptr && rightDocument != nullptr)
        {
            inner = differences (*leftDocument, *rightDocument, here);
        }
        else if (leftList != nullptr && rightList != nullptr && leftList->size() == rightList->size())
        {
            // Lists are compared by position, so two equal lists in a different order report paths
            // for the places that differ. The index goes into the path, as in "clips[2]", before
            // the recursion adds the inner key.
            for (size_t i = 0; i < leftList->size(); ++i)
            {
                const auto found = differences ((*leftList)[i], (*rightList)[i], here + "[" + std::to_string (i) + "]");
                inner.insert (inner.end(), found.begin(), found.end());
            }
        }
        else if (*left != *right)
        {
            // Plain values end up here, and so do values of different types and lists of unequal
            // length. Those give one path for the whole value, as elements of such lists cannot be
            // paired by index.
            inner.push_back (here);
        }

        result.insert (result.end(), inner.begin(), inner.end());
    }

    return result;
}

/** A saved song: chord clips on the main track (one of them copied, one detached), followers and a riff
    with a chain of three timing modifiers on an accompaniment track with a default factory, a clip
    detached from the main track, a detached track, a chord-set arrangement, scenes (one bound), a
    global transform, an unsaved transform and an unsaved preview arrangement.
*/
class ProjectRestoreTest : public TransformsFixture
{
protected:
    ProjectRestoreTest()
    {
        // The maker turns the type names in a document back into transforms. This project needs it
        // too, since one test reads the document back into it.
        project.setTransformMaker (makeTransform);
        project.setScaleId (
            {juce::Uuid ("0123456789abcdef0123456789abcdef"), juce::Uuid ("fedcba9876543210fedcba9876543210")});

        master = trackOf (*arrangement, arrangement->createTrack ({true, "Main Track"}, quiet));
        keys = trackOf (*arrangement, arrangement->createTrack ({false, "Keys"}, quiet));
        free = trackOf (*arrangement, arrangement->createTrackAtBegin ({false, "Free", {}, true}, quiet));

        // Keys given out of pitch order, edited twice so that the note uids do not start at 1.
        const auto c = placeChord (*arrangement, *master, {62, 65, 69}, 0, 3840);
        c->getNoteSequence()->setChord (std::vector<std::uint8_t> {64, 60, 67}, quiet);
        const auto top = c->getNoteSequence()->getSortedNotes().back();
        c->getNoteSequence()->setVelocity ({top}, 90, quiet);
        // The main track is filled without gaps: chords at 0 and 3840, the copy of the first at
        // 7680 for 1920 ticks, and the detached clip from 9600 to 11520.
        placeChord (*arrangement, *master, {65, 69, 72}, 3840, 3840);
        master->attachClip (arrangement->copyClip (c, quiet), 7680, 1920, quiet);

        // This clip runs from 1920 to 5760, across the chord change at 3840. It therefore plays
        // 60, 64, 67 and then 65, 69, 72, and an edit of the second chord must change just its
        // later half.
        follower = placeEmpty (*keys, 1920, 3840);
        placeEmpty (*keys, 5760, 1920)->getProperties().set (ModelKeys::clipMute, true, quiet);

        const auto riff = arrangement->getClip (arrangement->createNoteSequenceClip ("Riff", false, quiet));
        auto& riffNotes = *riff->getNoteSequence();

        // Eight notes of 480 ticks fill 3840 ticks, the length the clip is attached with. Keys
        // climb from 48 to 69 and velocities from 70 to 77, so a note that is dropped or moved by
        // the chain shows in what is played.
        for (int n = 0; n < 8; ++n)
            riffNotes.createNote ({(std::uint8_t) (48 + 3 * n), (std::uint8_t) (70 + n), n * 480.0, 480.0}, quiet);

        chainOn (riffNotes);
        keys->attachClip (riff->getUid(), {7680, 3840, 240}, quiet);

        const auto frozen = placeEmpty (*keys, 11520, 3840);
        frozen->getNoteSequence()->setDetached (true, quiet);
        placeEmpty (*free, 0, 1920)->getNoteSequence()->createNote ({72, 100, 0, 480}, quiet);

        // A chord clip detached from the main track keeps what it played as its own notes.
        placeChord (*arrangement, *master, {62, 65, 69}, 9600, 1920)->getNoteSequence()->setDetached (true, quiet);

        arrangement->setBoundScene (arrangement->createScene (0, 3840, "Verse", quiet), quiet);
        arrangement->createScene (3840, 7680, "Chorus", quiet);

        // The prototype is constructed directly, with uid 0, the value createTransform returns
        // when it makes nothing. The track is given the factory in serialized form, so the
        // prototype object itself need not outlive this constructor.
        auto prototype = std::make_shared<Timing> (0u, project, undoManager, true);
        prototype->getProperties().set<int> (Timing::densityKey, 2, quiet);
        keys->setDefaultTransformFactoryDocument (TransformFactory (project, {}, prototype).serialize());

        const auto chordSet = project.createArrangement ({"", "chord_set", true, false}, quiet);
        placeChord (*chordSet, *trackOf (*chordSet, chordSet->createTrack ({true, "Chord Set"}, quiet)), {57, 60, 64},
                    0, 3840);

        // Keep this the last arrangement created. The tests drop the unsaved preview from the
        // expected notes by cutting off arrangement uids from 3 upwards, which would also remove a
        // saved arrangement made after it.
        const auto preview = project.createArrangement ({"", "preview", false, true}, quiet);
        placeChord (*preview, *trackOf (*preview, preview->createTrack ({true, "Preview Track"}, quiet)), {60, 64, 67},
                    0, 3840);

        project.createGlobalTransform<Timing> (quiet);
        // Keep this the last transform created. It is not saved, so if it has uid n the original
        // project goes on with n + 1 and a restored one with n; a saved transform after it would
        // make both the same.
        project.createTransform<Timing> (false, quiet);
    }

    static std::shared_ptr<Track> trackOf (Arrangement& owner, unsigned int uid) { return owner.getTrack (uid); }

    static std::shared_ptr<Clip> placeChord (Arrangement& owner, Track& track, const std::vector<std::uint8_t>& chord,
                                             double start, double length)
    {
        const auto clip = owner.getClip (owner.createNoteSequenceClip ("chord", true, quiet));
        clip->getNoteSequence()->setChord (chord, quiet);
        track.attachClip (clip->getUid(), start, length, quiet);
        return clip;
    }

    // The clip gets no notes of its own. On a track that follows the main track it plays the
    // chords found there, which is what the follower tests rely on.
    std::shared_ptr<Clip> placeEmpty (Track& track, double start, double length)
    {
        const auto clip = arrangement->getClip (arrangement->createNoteSequenceClip ("", false, quiet));
        track.attachClip (clip->getUid(), start, length, quiet);
        return clip;
    }

    /** Thins, rotates and shortens. */
    void chainOn (NoteSequence& sequence)
    {
        // The values are held as std::any because two settings are int and one is float. The
        // suffix in 0.5f matters: std::any keeps the exact type, and a plain 0.5 would be stored
        // as a double.
        const std::vector<std::pair<const char*, std::any>> settings {{Timing::densityKey, -2},
                                                                      {Timing::rotateIncrementKey, 1},
                                                                      {Timing::lengthKey, 0.5f}};

        for (const auto& [key, value] : settings)
        {
            // Each setting goes to a transform of its own, so the sequence carries three, attached
            // in the order of the list.
            const auto uid = project.createTransform<Timing> (true, quiet);
            project.getTransform (uid).lock()->getProperties().setAny (key, value, quiet);
            sequence.attachTransform (uid, quiet);
        }
    }

    /** What every clip of every arrangement plays, by arrangement and clip uid. */
    static std::map<std::pair<unsigned int, unsigned int>, std::vector<std::tuple<int, double, double, int>>>
    played (const Project& source)
    {
        // Entries are created just when a note is added, so a clip that plays nothing does not
        // appear at all. The key puts the arrangement uid first, which keeps the clips of one
        // arrangement next to each other.
        std::map<std::pair<unsigned int, unsigned int>, std::vector<std::tuple<int, double, double, int>>> result;

        for (const auto& [arrangementUid, owner] : source.getArrangements())
            for (const auto& [clipUid, clip] : owner->getClips())
                for (const auto& note : clip->getNoteSequence()->getTransformedNotes())
                    result[{arrangementUid, clipUid}].emplace_back (note.key, note.start, note.length, note.velocity);

        return result;
    }

    // For building the song without undo steps. The tests use userEdit for a change they want to
    // take back.
    static constexpr ActionContext quiet {.undoable = false, .newTransaction = false};

    std::shared_ptr<Track> master, keys, free;
    std::shared_ptr<Clip> follower;
};

TEST_F (ProjectRestoreTest, SerialisingARestoredProjectGivesTheSameDocument)
{
    const auto document = project.serialize();
    const auto binary = document.toBinary();

    // Each entry reads the same document by another route. JSON that fails to parse becomes an
    // empty document, so the comparison then lists the missing keys instead of the test reading an
    // empty optional.
    const std::vector<std::pair<const char*, std::function<SerializedData()>>> forms {
        {"document", [&] { return document; }},
        {"JSON", [&] { return SerializedData::fromJSON (document.toJSON()).value_or (SerializedData {}); }},
        {"binary", [&] { return SerializedData::fromBinary (binary); }},
        {"Base64 text", [&] { return SerializedData::fromString (SerializedData::toBase64 (binary)); }},
    };

    for (const auto& [name, read] : forms)
    {
        SCOPED_TRACE (name);
        // The history is declared before the project built on it, so it is destroyed after it.
        UndoManager history {30000, 30};
        Project restored {history, expressionSets};
        restored.setTransformMaker (makeTransform);
        // The last pair of parentheses runs the callable that deserialize returns; leaving it out
        // would skip the work held in it.
        restored.deserialize (read())();

        // Comparing with an empty list, not testing for emptiness, makes a failure print the paths
        // that differ.
        EXPECT_EQ (differences (document, restored.serialize()), std::vector<std::string> {});

        // A second generation reads and writes the same again.
        UndoManager laterHistory {30000, 30};
        Project later {laterHistory, expressionSets};
        later.setTransformMaker (makeTransform);
        later.deserialize (restored.serialize())();
        EXPECT_EQ (differences (document, later.serialize()), std::vector<std::string> {});
    }
}

TEST_F (ProjectRestoreTest, ARestoredProjectPlaysTheSameAndItsMasterTransformsAreBoundAgain)
{
    const auto document = project.serialize();
    UndoManager history {30000, 30};
    Project restored {history, expressionSets};
    restored.setTransformMaker (makeTransform);
    restored.deserialize (document)();

    auto expected = played (project);
    // Clip uids are unsigned, so {3, 0} is not above any key of arrangement 3 and the erase takes
    // that arrangement from its first clip.
    expected.erase (expected.lower_bound ({3, 0}), expected.end()); // the unsaved preview
    EXPECT_EQ (played (restored), expected);
    EXPECT_EQ (restored.getGlobalTransformUids(), project.getGlobalTransformUids());
    EXPECT_EQ (restored.getNextTransformUid(), project.getNextTransformUid() - 1) << "the unsaved one was last";
    EXPECT_EQ (restored.getScaleId(), project.getScaleId());
    EXPECT_EQ (restored.findArrangementByIdentifier ("preview"), nullptr);

    for (const auto& [uid, transform] : restored.getTransforms())
    {
        // Other kinds of transform fail the cast and are passed over. A count of 0 would mean a
        // master transform was read but not attached, and 2 that it was attached twice.
        if (const auto bound = std::dynamic_pointer_cast<MasterTransform> (transform))
        {
            EXPECT_EQ (bound->getAttachmentCount(), 1) << "master transform " << uid;
        }
    }

    // The follower hears a chord edit on the restored main track, and undo gives both back.
    const auto song = restored.findArrangementByIdentifier ("arrange");
    ASSERT_NE (song, nullptr);
    const auto restoredFollower = song->getClip (follower->getUid());
    // The first chord ends at 3840 and the second starts there. The start counts as inside and the
    // end does not, so this finds the chord 65, 69, 72.
    const auto mainClip = song->getClip (song->getMasterTrack()->getClipUidAtTime (3840));
    ASSERT_NE (restoredFollower, nullptr);
    ASSERT_NE (mainClip, nullptr);

    // The edit uses userEdit because it has to be undoable. The follower's first three keys come
    // from the chord before 3840 and must stay as they are.
    mainClip->getNoteSequence()->setChord (std::vector<std::uint8_t> {67, 71, 74}, userEdit);
    EXPECT_EQ (keysOf (restoredFollower->getNoteSequence()->getTransformedNotes()),
               (std::vector<int> {60, 64, 67, 67, 71, 74}));

    history.undo();
    EXPECT_EQ (keysOf (mainClip->getNoteSequence()->getTransformedNotes()), (std::vector<int> {65, 69, 72}));
    EXPECT_EQ (keysOf (restoredFollower->getNoteSequence()->getTransformedNotes()),
               (std::vector<int> {60, 64, 67, 65, 69, 72}));
}

// The processor restores a state into the project it already has.
TEST_F (ProjectRestoreTest, RestoringIntoTheSameProjectGivesTheSameDocument)
{
    const auto document = project.serialize();
    auto expected = played (project);
    expected.erase (expected.lower_bound ({3, 0}), expected.end());

    // The project still holds the unsaved preview and transform at this point. The checks below
    // hold only if reading replaces the content, since merging would leave the preview's notes in
    // what is played.
    project.deserialize (document)();

    EXPECT_EQ (differences (document, project.serialize()), std::vector<std::string> {});
    EXPECT_EQ (played (project), expected);
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
