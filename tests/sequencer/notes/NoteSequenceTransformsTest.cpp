/*
 * Checks how transforms are attached to a note sequence, put in order, removed and queried, and
 * what editing does when a transform reshapes the chord. The first group attaches project
 * transforms by uid and compares the uid list, the attachment counts and the undo history, which
 * have to change together. The second group starts from a chord shaped an octave up, edits the
 * notes as shown, and checks that the shaped result is written into the sequence in one undoable
 * step. Setup steps are kept out of the undo history, so that an undo reverts the edit under test.
 */
#include "tests/sequencer/notes/NoteSequenceFixture.h"

namespace Quorel::Core::Sequencer::Testing
{
namespace
{

class NoteSequenceTransformsTest : public NoteSequenceFixture
{
protected:
    static std::vector<unsigned int> attachedUidsOf (const NoteSequence& sequence)
    {
        return {sequence.getAttachedTransformUids().begin(), sequence.getAttachedTransformUids().end()};
    }
};

TEST_F (NoteSequenceTransformsTest, AttachingAndDetachingUndoToTheExactList)
{
    auto sequence = makeSequence();
    addNote (*sequence, 60, 0, 480);
    auto first = makeTransform ({"arpeggioTransform"});
    auto second = makeTransform ({"semitonesModifierTransform", 3});
    auto third = makeTransform ({"strummingTransform"});

    SequenceRecorder recorder;
    ScopedObserver<SequenceRecorder, NoteSequence> registration (&recorder, sequence.get());

    sequence->attachTransform (first->getUid(), userEdit);
    EXPECT_EQ (lastTransactionName(), "NoteSequence::attachTransform");
    // This arpeggio neither shifts nor spreads, so the notes come out unchanged and no
    // "transformedNotes" event follows.
    EXPECT_EQ (recorder.events, (std::vector<std::string> {"transforms", "changed"}));

    sequence->attachTransform (second->getUid(), userEdit);
    // The front means the front among transforms of the same rank. The semitones still come before
    // the strum, although the strum is attached to the beginning.
    sequence->attachTransformToBegin (third->getUid(), userEdit);
    EXPECT_EQ (lastTransactionName(), "NoteSequence::attachTransformToBegin");

    // Semitones run before the patterns; of the two patterns the one put in front stays in front.
    EXPECT_EQ (attachedUidsOf (*sequence),
               (std::vector<unsigned int> {second->getUid(), third->getUid(), first->getUid()}));
    // Only the semitones change the key: 60 + 3.
    EXPECT_EQ (keysOf (sequence->getTransformedNotes()), std::vector<int> {63});
    EXPECT_EQ (second->getAttachmentCount(), 1);

    // Attaching an attached transform to the front records nothing; detaching an unattached one neither.
    undoManager.clearUndoHistory();
    sequence->attachTransformToBegin (first->getUid(), userEdit);
    // The transform is made without being recorded, so an entry in the history could only come
    // from the detaching.
    sequence->detachTransform (makeTransform ({})->getUid(), userEdit);
    // A uid unknown to the project is ignored and leaves no entry either.
    sequence->attachTransform (999, userEdit);
    EXPECT_FALSE (undoManager.canUndo());

    sequence->detachTransform (first->getUid(), userEdit);
    EXPECT_EQ (lastTransactionName(), "NoteSequence::detachTransform");
    EXPECT_EQ (attachedUidsOf (*sequence), (std::vector<unsigned int> {second->getUid(), third->getUid()}));
    EXPECT_EQ (first->getAttachmentCount(), 0);

    undoManager.undo();
    // The transform has to return to its old place at the end, and the attachment count has to
    // follow both undo and redo.
    EXPECT_EQ (attachedUidsOf (*sequence),
               (std::vector<unsigned int> {second->getUid(), third->getUid(), first->getUid()}));
    EXPECT_EQ (first->getAttachmentCount(), 1);
    undoManager.redo();
    EXPECT_EQ (first->getAttachmentCount(), 0);

    // A detached transform no longer reaches the sequence.
    recorder.events.clear();
    // The redo has left the transform detached, so its notification must not produce an event.
    first->notifyNeedsReapply();
    EXPECT_TRUE (recorder.events.empty());
}

TEST_F (NoteSequenceTransformsTest, RemoveTransformsDeletesOnlyWhatNobodyElseUses)
{
    auto sequence = makeSequence();
    auto other = makeSequence();
    auto shared = makeTransform ({"octaveModifierTransform", 12});
    auto own = makeTransform ({"semitonesModifierTransform", 1});
    const auto globalUid = project.createGlobalTransform<FakeTransform> (
        ActionContext::allClear(), FakeTransform::Behaviour {"voiceGroupingTransform"});

    // Attached in the reverse of the kind order and without recording, so the history holds only
    // the removal.
    for (auto uid : {shared->getUid(), own->getUid(), globalUid})
        sequence->attachTransform (uid, ActionContext::allClear());

    other->attachTransform (shared->getUid(), ActionContext::allClear());

    // Three cases in one call: the shared transform survives because the other sequence uses it,
    // the global one survives although no other sequence does, and the third is deleted from the
    // project.
    sequence->removeTransforms (userEdit, true);

    EXPECT_TRUE (sequence->getAttachedTransformUids().empty());
    EXPECT_NE (project.getTransform (shared->getUid()).lock(), nullptr);
    EXPECT_EQ (project.getTransform (own->getUid()).lock(), nullptr);
    EXPECT_NE (project.getTransform (globalUid).lock(), nullptr);
    EXPECT_EQ (lastTransactionName(), "NoteSequence::removeTransforms");

    undoManager.undo();
    EXPECT_EQ (attachedUidsOf (*sequence), (std::vector<unsigned int> {globalUid, own->getUid(), shared->getUid()}))
        << "in kind order: voicing, semitones, octaves";
    // Undo brings back the same object, not a copy, so pointers held outside stay valid for the
    // project's transform.
    EXPECT_EQ (project.getTransform (own->getUid()).lock(), own);
    // One attachment is the other sequence's, which the removal never touched; the second is the
    // restored one.
    EXPECT_EQ (shared->getAttachmentCount(), 2);
}

TEST_F (NoteSequenceTransformsTest, GlobalTransformsAttachInOneTransactionWhereTheArrangementAppliesThem)
{
    const auto firstGlobal = project.createGlobalTransform<FakeTransform> (
        ActionContext::allClear(), FakeTransform::Behaviour {"voiceGroupingTransform"});
    const auto secondGlobal = project.createGlobalTransform<FakeTransform> (
        ActionContext::allClear(), FakeTransform::Behaviour {"humanizeTransform"});
    // From here on the history can only hold the attaching, so the check after the undo shows that
    // both transforms went in as one transaction.
    undoManager.clearUndoHistory();

    auto sequence = makeSequence();
    sequence->attachGlobalTransforms (userEdit);
    EXPECT_EQ (attachedUidsOf (*sequence), (std::vector<unsigned int> {firstGlobal, secondGlobal}));

    undoManager.undo();
    EXPECT_TRUE (sequence->getAttachedTransformUids().empty());
    EXPECT_FALSE (undoManager.canUndo());

    // Attaches the global transforms again, so that the detaching has something to remove and its
    // undo something to restore.
    undoManager.redo();
    sequence->detachGlobalTransforms (userEdit);
    EXPECT_TRUE (sequence->getAttachedTransformUids().empty());
    undoManager.undo();
    EXPECT_EQ (attachedUidsOf (*sequence), (std::vector<unsigned int> {firstGlobal, secondGlobal}));

    // On an arrangement made with both flags off, the same call attaches nothing, although the
    // project still has its two global transforms.
    auto withoutGlobals = project.createArrangement ({"", "preview", false, false}, ActionContext::allClear());
    NoteSequence elsewhere (*withoutGlobals, undoManager, {});
    elsewhere.attachGlobalTransforms (userEdit);
    EXPECT_TRUE (elsewhere.getAttachedTransformUids().empty());
}

TEST_F (NoteSequenceTransformsTest, QueriesOnTheAttachedTransforms)
{
    auto sequence = makeSequence();
    auto octave = makeTransform ({"octaveModifierTransform"});
    auto strum = makeTransform ({"strummingTransform"});
    auto arpeggio = makeTransform ({"arpeggioTransform"});

    for (const auto& transform : {octave, strum, arpeggio})
        sequence->attachTransform (transform->getUid(), ActionContext::allClear());

    // The patterns run before the octave modifier on a plain sequence.
    EXPECT_EQ (sequence->getAttachedTransformOfType (typeid (FakeTransform), false).lock(), strum);
    EXPECT_EQ (sequence->getAttachedTransformOfType (typeid (int), false).lock(), nullptr);
    EXPECT_EQ (sequence->getAttachedMotionTransform (false).lock(), strum);
    EXPECT_FALSE (sequence->hasNoActiveMotionTransform()) << "the arpeggio gives its notes their own lengths";
    // Each fake reports its default resolution of -1, so the maximum is -1 as well.
    EXPECT_EQ (sequence->getMaxTransformResolution(), -1.0);

    arpeggio->getProperties().set<bool> (Transform::bypassKey, true, ActionContext::allClear());
    // The strum is still attached and active, but it does not count here because it lets the notes
    // hold.
    EXPECT_TRUE (sequence->hasNoActiveMotionTransform());

    // On a detached clip pattern kinds are bypassed, the octave modifier stays.
    arpeggio->getProperties().set<bool> (Transform::bypassKey, false, ActionContext::allClear());
    for (const auto& transform : {octave, strum, arpeggio})
        transform->getProperties().set<bool> (Transform::detachedClipKey, true, ActionContext::allClear());

    EXPECT_TRUE (octave->isEffective());
    EXPECT_FALSE (arpeggio->isEffective());
    EXPECT_TRUE (sequence->hasNoActiveMotionTransform());
}

//==============================================================================
// A chord sequence whose chord is reshaped by an effective chord-shaping transform.
class ChordDestructiveTest : public NoteSequenceTransformsTest
{
protected:
    // Builds a stored chord of 60, 64, 67 that is shown as 72, 76, 79. The master transform
    // changes nothing and only has to survive the edits. A failed ASSERT here keeps the test body
    // from running, so each test can rely on this state.
    void SetUp() override
    {
        chord = makeSequence (true);
        chord->setChord (std::vector<std::uint8_t> {60, 64, 67}, unrecorded);
        master = makeTransform ({"masterTransform"});
        voicing = makeTransform ({"voiceGroupingTransform", 12, true});
        chord->attachTransform (master->getUid(), unrecorded);
        chord->attachTransform (voicing->getUid(), unrecorded);
        undoManager.clearUndoHistory();

        // Taken before the edit, with uids 1 to 3, to compare with the state after an undo.
        before = stateOf (*chord);
        ASSERT_TRUE (chord->isChordDestructive());
        ASSERT_EQ (sortedKeys (keysOf (chord->getTransformedNotes())), (std::vector<int> {72, 76, 79}));
    }

    // Looks a note up by the key it is shown with, as an editor would: the stored 64 is found
    // under 76. The result holds copies, so it stays usable while the edit changes the sequence's
    // own list.
    std::vector<TransformedNote> shownWithKey (int key) const
    {
        std::vector<TransformedNote> shown;

        for (const auto& note : chord->getTransformedNotes())
            if (note.key == key)
                shown.push_back (note);

        return shown;
    }

    std::vector<int> storedKeys() const
    {
        std::vector<int> keys;

        for (const auto& note : chord->getSortedNotes())
            keys.push_back (note->key);

        return keys;
    }

    /** The shaped notes became the notes, the shaping transform was replaced by a neutral copy of
        its kind (the master transform stays), and one undo gives everything back.
    */
    void expectBakedAndUndoable (const char* transactionName, const std::vector<int>& expectedKeys)
    {
        EXPECT_EQ (lastTransactionName(), transactionName);
        EXPECT_EQ (storedKeys(), expectedKeys);
        // Stored and shown keys have to agree after the edit. If the old shift of 12 were still
        // active, a baked 72 would be shown as 84.
        EXPECT_EQ (sortedKeys (keysOf (chord->getTransformedNotes())), expectedKeys);
        // The original notes had uids 1 to 3, and begin gives the lowest uid, so all the notes are
        // new.
        EXPECT_GT (chord->getNotes().begin()->first, 3u) << "the baked notes are new notes";

        const auto attached = attachedUidsOf (*chord);
        // Guards the front and back calls that follow. A failed ASSERT leaves only this helper,
        // not the calling test.
        ASSERT_EQ (attached.size(), 2u);
        EXPECT_EQ (attached.front(), master->getUid());
        auto copy = project.getTransform (attached.back()).lock();
        ASSERT_NE (copy, nullptr);
        EXPECT_NE (copy, voicing);
        EXPECT_EQ (copy->getTypeName(), "voiceGroupingTransform");
        EXPECT_EQ (voicing->getAttachmentCount(), 0);

        // One undo has to restore the notes with their old uids, reattach the old voicing and
        // remove its copy from the project.
        undoManager.undo();
        EXPECT_EQ (stateOf (*chord), before);
        EXPECT_EQ (attachedUidsOf (*chord), (std::vector<unsigned int> {master->getUid(), voicing->getUid()}));
        EXPECT_EQ (sortedKeys (keysOf (chord->getTransformedNotes())), (std::vector<int> {72, 76, 79}));
        EXPECT_EQ (project.getTransform (attached.back()).lock(), nullptr) << "the copy was made in the same step";

        undoManager.redo();
        EXPECT_EQ (storedKeys(), expectedKeys);
        // The same uid list shows that redo brings the copy back under its earlier uid instead of
        // making another one.
        EXPECT_EQ (attachedUidsOf (*chord), attached);
    }

    std::unique_ptr<NoteSequence> chord;
    std::shared_ptr<FakeTransform> master, voicing;
    std::vector<NoteState> before;
};

TEST_F (ChordDestructiveTest, DeleteRemovesEveryShapedNoteOfTheKey)
{
    // No stored note has key 76; it is the shaped form of 64. Deleting it bakes the other two, 72
    // and 79.
    chord->deleteNotes (shownWithKey (76), userEdit);
    expectBakedAndUndoable ("NoteSequence::NoteSequenceChordDestructiveDeleteAction", {72, 79});
}

TEST_F (ChordDestructiveTest, KeyDeltaTransposesTheShapedNotesOfTheKey)
{
    // 79 + 50 would be 129, so the key stops at 127, the highest MIDI key. The other two notes
    // keep their shaped keys.
    chord->changeDelta (shownWithKey (79), 50, 10, 0, 0, userEdit);
    expectBakedAndUndoable ("NoteSequence::NoteSequenceChordDestructiveDeltaAction", {72, 76, 127});
}

TEST_F (ChordDestructiveTest, CreateAddsToTheShapedChord)
{
    // The new key joins the shaped keys as it is: 50 stays 50 and is not raised by the octave.
    addNote (*chord, 50, 0, -1, 90);
    expectBakedAndUndoable ("NoteSequence::NoteSequenceChordDestructiveAddAction", {50, 72, 76, 79});
}

TEST_F (ChordDestructiveTest, VelocityDeltasAndBypassedShapingKeepTheOrdinaryPath)
{
    // A change of velocity alone needs no baking, so the stored keys stay as entered and the
    // ordinary transaction name is used.
    chord->changeDelta (shownWithKey (72), 0, -10, 0, 0, userEdit);
    EXPECT_EQ (lastTransactionName(), "NoteSequence::changeDelta");
    EXPECT_EQ (storedKeys(), (std::vector<int> {60, 64, 67}));

    voicing->getProperties().set<bool> (Transform::bypassKey, true, unrecorded);
    EXPECT_FALSE (chord->isChordDestructive());
    // With the voicing bypassed, the shown keys equal the stored ones, so the note is found under
    // 60 and moves to 62 in place.
    chord->changeDelta (shownWithKey (60), 2, 0, 0, 0, userEdit);
    EXPECT_EQ (storedKeys(), (std::vector<int> {62, 64, 67}));
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
