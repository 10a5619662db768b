/*
 * Checks that incremental updates after clip edits give the same result as computing the whole
 * song from nothing. The fixture lays out chords, followers, a riff and a detached clip of each
 * kind; a test then hands a table of named edits to one driver, which runs each edit, its undo and
 * its redo. After each step the driver serialises the live project, reads the document into a
 * fresh project and compares notes, MIDI and document. Other tests count how often transforms run
 * and follow a deleted clip through scale changes.
 */
#include "tests/transforms/TransformsFixture.h"

#include "sequencer/model/Clip.h"
#include "sequencer/model/ModelKeys.h"
#include "sequencer/model/Track.h"
#include "sequencer/undo/ScopedTransaction.h"
#include "theory/scales/ScalesData.h"
#include "transforms/core/TransformFactory.h"
#include "transforms/modifiers/Timing.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>

namespace Quorel::Core::Sequencer::Testing
{
namespace
{
using Transforms::Modifiers::Timing;

// Four quarters of 960 ticks.
constexpr double bar = 3840.0;

using PlayedNotes = std::map<unsigned int, std::vector<std::tuple<int, double, double, int, bool>>>;
using TrackEvents = std::map<unsigned int, std::vector<std::tuple<double, int, int, int>>>;

/** A song after every kind of clip edit, its undo and its redo, held against the same document read
    into a fresh project, where every note is computed from nothing: a main track of chords (one
    detached), followers bound to them (one frozen), a riff with a chain of timing modifiers, and a
    track of its own notes.
*/
class ClipEditReapplyTest : public TransformsFixture
{
protected:
    // Everything here is built with the quiet context, so the first undo in a test takes back the
    // test's own edit and not a piece of the set-up.
    ClipEditReapplyTest()
    {
        project.setTransformMaker (makeTransform);
        master = arrangement->getTrack (arrangement->createTrack ({true, "Main Track"}, quiet));
        keys = arrangement->getTrack (arrangement->createTrack ({false, "Keys"}, quiet));
        bass = arrangement->getTrack (arrangement->createTrack ({false, "Bass"}, quiet));

        const std::vector<std::vector<std::uint8_t>> chords {{60, 64, 67}, {65, 69, 72}, {67, 71, 74},
                                                             {57, 60, 64}, {62, 65, 69}, {64, 67, 71}};

        // The chords lie end to end: chord i covers i * 3840 to (i + 1) * 3840, so chord 4 starts
        // at 15360 and chord 5 ends the row at 23040.
        for (size_t i = 0; i < chords.size(); ++i)
            chordClips.push_back (placeChord (chords[i], (double) i * bar, bar)->getUid());

        arrangement->getClip (chordClips[4])->getNoteSequence()->setDetached (true, quiet);

        // Followers across chord edges, one of them frozen on what it played.
        for (const auto& [start, length] : {std::pair {0.0, 1920.0}, {1920.0, bar}, {7680.0, 2 * bar}})
            keyClips.push_back (placeEmpty (*keys, start, length)->getUid());

        // Detached only after it is placed, because detaching freezes what the clip plays at that
        // moment. It covers 7680..15360, which is exactly chords 2 and 3.
        arrangement->getClip (keyClips[2])->getNoteSequence()->setDetached (true, quiet);
        // Covers 19200..26880: the first half lies under chord 5 and the second half under no
        // chord, which leaves room for the edits that move or add a chord there.
        keyClips.push_back (placeEmpty (*keys, 19200.0, 2 * bar)->getUid());

        const auto riff = arrangement->getClip (arrangement->createNoteSequenceClip ("Riff", false, quiet));

        // Eight notes of 480 ticks fill one bar without gaps, with keys climbing from 48 to 69 in
        // steps of three.
        for (int n = 0; n < 8; ++n)
            riff->getNoteSequence()->createNote ({(std::uint8_t) (48 + 3 * n), 100, n * 480.0, 480.0}, quiet);

        for (const auto& [key, value] :
             std::vector<std::pair<const char*, std::any>> {{Timing::densityKey, -1}, {Timing::rotateIncrementKey, 1}})
        {
            // Each setting goes on a Timing transform of its own, so the riff carries a chain of
            // two in which the order of attaching matters, rather than one transform with both
            // settings.
            const auto uid = project.createTransform<Timing> (true, quiet);
            project.getTransform (uid).lock()->getProperties().setAny (key, value, quiet);
            riff->getNoteSequence()->attachTransform (uid, quiet);
        }

        bass->attachClip (riff->getUid(), {bar, bar, 0}, quiet);
        bassClips.push_back (riff->getUid());
        // Spans 11520..19200, so it plays from chord 3 and from the detached chord 4.
        bassClips.push_back (placeEmpty (*bass, 3 * bar, 2 * bar)->getUid());
    }

    // The chord is set before the clip goes onto the main track, so the clip already has its notes
    // when it is placed.
    std::shared_ptr<Clip> placeChord (const std::vector<std::uint8_t>& chord, double start, double length)
    {
        const auto clip = arrangement->getClip (arrangement->createNoteSequenceClip ("chord", true, quiet));
        clip->getNoteSequence()->setChord (chord, quiet);
        master->attachClip (clip->getUid(), start, length, quiet);
        return clip;
    }

    // The clip gets no notes of its own, so what it plays has to come from the chords it lies
    // under.
    std::shared_ptr<Clip> placeEmpty (Track& track, double start, double length)
    {
        const auto clip = arrangement->getClip (arrangement->createNoteSequenceClip ("", false, quiet));
        track.attachClip (clip->getUid(), start, length, quiet);
        return clip;
    }

    /** What every clip's sequence plays, by clip uid. */
    static PlayedNotes played (const Arrangement& source)
    {
        // An entry appears only with a clip's first note, so a clip that plays nothing is left out
        // of the map, just like a clip that does not exist.
        PlayedNotes result;

        for (const auto& [uid, clip] : source.getClips())
            for (const auto& note : clip->getNoteSequence()->getTransformedNotes())
                result[uid].emplace_back (note.key, note.start, note.length, note.velocity, note.fromChordSequence);

        return result;
    }

    /** The MIDI every track renders, by track uid. */
    static TrackEvents rendered (const Arrangement& source)
    {
        TrackEvents result;

        for (const auto& track : source.getTracks())
        {
            juce::MidiMessageSequence sequence;
            track->addToMidiSequence (sequence, -1.0f, 0.0, -1.0);
            // Looked up before the loop, so a silent track still gets an entry and a track missing
            // on one side shows up as a difference.
            auto& events = result[track->getUid()];

            // The first raw byte is the MIDI status byte. It keeps note-ons and note-offs apart
            // and carries the channel, so a swapped pair at the same time and pitch is noticed.
            for (const auto* event : sequence)
                events.emplace_back (event->message.getTimeStamp(), event->message.getRawData()[0],
                                     event->message.getNoteNumber(), event->message.getVelocity());
        }

        return result;
    }

    /** The live project plays what its own document plays when read from nothing. */
    void expectSameAsFromScratch (const std::string& when)
    {
        // Names the step in each failure message below. A failed ASSERT leaves only this helper,
        // and the caller carries on with its own checks.
        SCOPED_TRACE (when);
        const auto document = project.serialize();
        // The fresh project records into a history of its own, so building it leaves the undo
        // steps of the live project untouched.
        UndoManager history {30000, 30};
        Project fresh {history, expressionSets};
        fresh.setTransformMaker (makeTransform);
        // deserialize hands back a link step, and the trailing call runs it at once. The transform
        // maker is set beforehand, so it is in place when the document's transforms have to be
        // made.
        fresh.deserialize (document)();
        const auto song = fresh.findArrangementByIdentifier ("arrange");
        ASSERT_NE (song, nullptr);

        EXPECT_EQ (played (*arrangement), played (*song));
        EXPECT_EQ (rendered (*arrangement), rendered (*song));
        // Writing the fresh project out again must give the same document, which shows that
        // reading it lost or altered nothing.
        EXPECT_TRUE (fresh.serialize() == document);
    }

    using Edits = std::vector<std::pair<const char*, std::function<void()>>>;

    /** Each edit, its undo and its redo play what the document read from nothing plays; the song
        is left as it was before the edit.
    */
    void expectEachEditUndoAndRedoAsFromScratch (const Edits& edits)
    {
        // Checks the starting layout first, so a mismatch that is already there is not blamed on
        // the first edit.
        expectSameAsFromScratch ("before any edit");

        for (const auto& [name, edit] : edits)
        {
            SCOPED_TRACE (name);
            // The document and the played notes are kept separately: the stored state could be
            // restored correctly while the notes computed from it are stale, and the other way
            // round.
            const auto before = project.serialize();
            const auto playedBefore = played (*arrangement);

            edit();
            const auto after = project.serialize();
            const auto playedAfter = played (*arrangement);
            expectSameAsFromScratch ("after the edit");

            // One undo must take back the whole edit. That is why table entries with several calls
            // open a ScopedTransaction; without it, this undo would revert only part of the entry.
            // The ASSERT stops the run, since later comparisons would start from the wrong state.
            ASSERT_TRUE (undoManager.undo());
            expectSameAsFromScratch ("after its undo");
            EXPECT_TRUE (project.serialize() == before);
            EXPECT_EQ (played (*arrangement), playedBefore);

            ASSERT_TRUE (undoManager.redo());
            expectSameAsFromScratch ("after its redo");
            EXPECT_TRUE (project.serialize() == after);
            EXPECT_EQ (played (*arrangement), playedAfter);

            // The second undo returns the song to its starting layout, so each entry in the table
            // is independent of the ones before it.
            ASSERT_TRUE (undoManager.undo());
            EXPECT_EQ (played (*arrangement), playedBefore);
        }
    }

    // The clip must exist in the arrangement, because the lookup is dereferenced without a check.
    NoteSequence& sequenceOf (unsigned int clipUid) { return *arrangement->getClip (clipUid)->getNoteSequence(); }

    // Applies a change without recording it in the undo history or opening a transaction.
    static constexpr ActionContext quiet {.undoable = false, .newTransaction = false};

    std::shared_ptr<Track> master, keys, bass;
    std::vector<unsigned int> chordClips, keyClips, bassClips;
};

TEST_F (ClipEditReapplyTest, EveryEditItsUndoAndItsRedoPlayWhatAFreshRecomputePlays)
{
    auto& song = *arrangement;
    // The entries capture by reference and run only inside the driver below. For example, the
    // first one moves chord 5 from 19200 to 23040, from under the first half of the last keys clip
    // to its second half, while the next sends chord 0 to 153600, beyond every follower.
    const Edits edits {
        {"move one chord", [&] { master->setClipStart (chordClips[5], 6 * bar, userEdit); }},
        {"move a chord off every follower", [&] { master->setClipStart (chordClips[0], 40 * bar, userEdit); }},
        {"move a detached chord", [&] { master->setClipStart (chordClips[4], 30 * bar, userEdit); }},
        {"move every chord in one edit",
         [&]
         {
             const ScopedTransaction scope (undoManager, "Move Chords");

             // The clips move one at a time, so chords can overlap midway: if chord 0 goes first,
             // it ends at 4800 while chord 1 still starts at 3840. The final result must show no
             // trace of that state.
             for (const auto uid : master->getClipUids())
                 master->setClipStart (uid, master->getClipStart (uid) + 960.0, userEdit);
         }},
        {"move every clip of every track in one edit",
         [&]
         {
             const ScopedTransaction scope (undoManager, "Move All");

             // Chords and followers shift by the same 1920 ticks, so each follower ends up under
             // the same chords as before, although the states in between differ.
             for (const auto& track : song.getTracks())
                 for (const auto uid : track->getClipUids())
                     track->setClipStart (uid, track->getClipStart (uid) + 1920.0, userEdit);
         }},
        {"move a follower", [&] { keys->setClipStart (keyClips[0], 5 * bar, userEdit); }},
        {"move the riff onto other chords", [&] { bass->setClipStart (bassClips[0], 2.5 * bar, userEdit); }},
        {"lengthen a chord", [&] { master->setClipLength (chordClips[5], 1.5 * bar, userEdit); }},
        {"shorten a chord", [&] { master->setClipLength (chordClips[0], 960.0, userEdit); }},
        {"resize a follower", [&] { keys->setClipLength (keyClips[1], 3 * bar, userEdit); }},
        {"resize many in one edit",
         [&]
         {
             const ScopedTransaction scope (undoManager, "Resize");
             // Chord 3 shrinks to 11520..13440, which leaves the second half of its old span
             // without a chord.
             master->setClipLength (chordClips[3], 0.5 * bar, userEdit);
             keys->setClipLength (keyClips[3], 2 * bar, userEdit);
             bass->setClipLength (bassClips[1], bar, userEdit);
         }},
        {"add a chord under a follower",
         [&]
         {
             const ScopedTransaction scope (undoManager, "Add Chord");
             const auto uid = song.createNoteSequenceClip ("chord", true, userEdit);
             song.getClip (uid)->getNoteSequence()->setChord (std::vector<std::uint8_t> {59, 62, 67}, userEdit);
             // The new chord covers 23040..26880, the half of the last keys clip that had no chord
             // until now.
             master->attachClip (uid, 6 * bar, bar, userEdit);
         }},
        {"add a follower",
         [&]
         {
             const ScopedTransaction scope (undoManager, "Add Follower");
             // Lands on 11520..15360, under chord 3, where the detached keys clip already lies on
             // the same track.
             keys->attachClip (song.createNoteSequenceClip ("", false, userEdit), 3 * bar, bar, userEdit);
         }},
        {"remove a chord", [&] { song.deleteClip (chordClips[1], userEdit); }},
        {"take a chord off its track", [&] { master->detachClip (chordClips[5], userEdit); }},
        {"remove a follower", [&] { song.deleteClip (keyClips[1], userEdit); }},
        {"split chords and shift them", [&] { master->shiftClips (1920.0, 2 * bar, 960.0, 0.0, userEdit); }},
    };

    expectEachEditUndoAndRedoAsFromScratch (edits);
}

// A chord clip lengthened over the next one lays that one's notes out over the overlap, and so do
// the followers under it: every edit of either chord's notes, length or place reaches both chords
// and the clips bound to them.
TEST_F (ClipEditReapplyTest, EditsOfOverlappingChordsReachEveryChordAndFollowerOverThem)
{
    // Chord 0 now covers 0..7680 and so all of chord 1. The change is not recorded, which makes
    // the overlap the layout that each edit's undo returns to.
    master->setClipLength (chordClips[0], 2 * bar, quiet);

    const auto transpose = [this] (unsigned int clipUid, std::int8_t semitones)
    {
        auto& sequence = sequenceOf (clipUid);
        // Passes all notes of the sequence with only the semitone delta set, so the clip's chord
        // moves as a block while the other deltas stay at zero.
        sequence.changeDelta (sequence.getSortedNotes(), semitones, 0, 0.0, 0.0, userEdit);
    };

    // Some entries also create or end an overlap. Moving chord 1 to 5760 makes it reach 9600, so
    // it still shares 5760..7680 with chord 0 and now runs into chord 2 as well; cutting chord 0
    // back to one bar ends its overlap.
    const Edits edits {
        {"change the overlapped chord",
         [&] {
             sequenceOf (chordClips[1]).setChord (std::vector<std::uint8_t> {59, 62, 67}, userEdit);
         }},
        {"change the overlapping chord",
         [&] {
             sequenceOf (chordClips[0]).setChord (std::vector<std::uint8_t> {62, 66, 69}, userEdit);
         }},
        {"transpose the overlapped chord", [&] { transpose (chordClips[1], 2); }},
        {"transpose the overlapping chord", [&] { transpose (chordClips[0], -3); }},
        {"move the overlapped chord inside the overlap",
         [&] { master->setClipStart (chordClips[1], 1.5 * bar, userEdit); }},
        {"lengthen the overlapped chord", [&] { master->setClipLength (chordClips[1], 2 * bar, userEdit); }},
        {"shorten the overlapping chord off the next", [&] { master->setClipLength (chordClips[0], bar, userEdit); }},
        {"change and move the overlapped chord in one edit",
         [&]
         {
             // Changes notes and place in one step, so one undo has to restore both and the clips
             // bound to them.
             const ScopedTransaction scope (undoManager, "Change Chord");
             sequenceOf (chordClips[1]).setChord (std::vector<std::uint8_t> {57, 60, 64}, userEdit);
             master->setClipStart (chordClips[1], 1.25 * bar, userEdit);
         }},
    };

    expectEachEditUndoAndRedoAsFromScratch (edits);
}

// A chord clip moved re-runs only the clips it lay under before and after, and an undo or redo of an
// edit that moved every clip runs each clip's transforms once.
TEST_F (ClipEditReapplyTest, EditsRunOnlyTheTransformsWhoseResultCanChangeOncePerUndo)
{
    // Takes a snapshot of the reapplication counter of each clip in the arrangement, so two
    // snapshots show which clips ran in between and how often.
    const auto counts = [this]
    {
        std::map<unsigned int, std::uint64_t> result;

        for (const auto& [uid, clip] : arrangement->getClips())
            result[uid] = clip->getNoteSequence()->getReapplicationCount();

        return result;
    };

    auto before = counts();
    // Chord 5 goes from 19200 to 23040. The last keys clip, 19200..26880, lies under it both
    // before and after, and no other follower touches either place.
    master->setClipStart (chordClips[5], 6 * bar, userEdit);
    auto after = counts();

    for (const auto& [uid, count] : after)
    {
        const bool under = uid == chordClips[5] || uid == keyClips[3];
        // Comparing two booleans catches both errors: a clip that should have run but did not, and
        // one that ran without need.
        EXPECT_EQ (count > before[uid], under) << "clip " << uid;
    }

    {
        // The scope closes at the end of this block, so the moves form one finished step before
        // the loop below undoes it.
        const ScopedTransaction scope (undoManager, "Move All");

        for (const auto& track : arrangement->getTracks())
            for (const auto uid : track->getClipUids())
                track->setClipStart (uid, track->getClipStart (uid) + 1920.0, userEdit);
    }

    for (const auto step : {"undo", "redo"})
    {
        SCOPED_TRACE (step);
        // Taken anew for each step, so the redo is not charged with the runs of the undo.
        before = counts();
        // The step is a plain character pointer, so it is wrapped in a string to compare the text
        // and not the address.
        ASSERT_TRUE (std::string (step) == "undo" ? undoManager.undo() : undoManager.redo());
        after = counts();

        // An upper bound, not an exact count: a clip may run once or not at all, but not once for
        // each clip that moved.
        for (const auto& [uid, count] : after)
            EXPECT_LE (count - before[uid], 1u) << "clip " << uid;
    }
}

// A deleted clip kept by the undo history still follows the project scale: a scale change while it
// is deleted, then the undo of the deletion, brings it back on the new scale; a later change reaches
// it too.
TEST_F (ClipEditReapplyTest, AClipBroughtBackByUndoFollowsTheProjectScale)
{
    const auto& scales = MusicTheory::ScalesData::loadBuiltIn();
    const auto scaleNamed = [&scales] (const char* name) { return scales.getScaleByName (name)->getScaleId(); };
    // Works only for a sequence that holds a chord, since the result of getChord is dereferenced
    // without a check.
    const auto chordScaleOf = [this] (unsigned int clipUid)
    { return (*sequenceOf (clipUid).getChord())->getScale()->getScaleId(); };

    // Both passes share one project, so the second starts with the scale the first left behind and
    // sets its own before deleting. The second clip spans 1920..5760, under chords 0 and 1.
    for (const bool chord : {true, false})
    {
        SCOPED_TRACE (chord ? "a chord clip" : "a clip bound to a chord");
        const auto deleted = chord ? chordClips[1] : keyClips[1];
        project.setScaleId (scaleNamed ("C Major scale"));
        arrangement->deleteClip (deleted, userEdit);
        ASSERT_EQ (arrangement->getClip (deleted), nullptr);

        // Not recorded, so the undo brings back the clip and keeps the scale.
        project.getProperties().set (ModelKeys::scaleId, Project::scaleIdToText (scaleNamed ("D Minor scale")), quiet);
        ASSERT_TRUE (undoManager.undo());
        ASSERT_NE (arrangement->getClip (deleted), nullptr);

        // Only the chord clip is asked for its chord's scale. The bound clip is covered by the
        // comparison with a fresh project below.
        if (chord)
        {
            EXPECT_EQ (chordScaleOf (deleted), scaleNamed ("D Minor scale"));
        }

        expectSameAsFromScratch ("the deletion undone after a scale change");

        // Shows that the clip still hears scale changes after its return, and did not just pick up
        // the current scale once.
        project.setScaleId (scaleNamed ("E Major scale"));

        if (chord)
        {
            EXPECT_EQ (chordScaleOf (deleted), scaleNamed ("E Major scale"));
        }

        expectSameAsFromScratch ("a scale change after the undo");
    }
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
