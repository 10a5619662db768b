/*
 * Turns what a sequence plays into notes of its own. The constructor works out those notes while
 * the transforms are still attached; the first perform detaches the sequence and records the
 * resulting state, which a redo puts back instead of detaching again. Both directions change the
 * attached transforms first and replace the notes last.
 */
#include "sequencer/notes/actions/NoteSequenceDetachAction.h"

#include "sequencer/model/Project.h"

#include <algorithm>

namespace Quorel::Core::Sequencer
{
NoteSequenceDetachAction::NoteSequenceDetachAction (const ActionContext& ctx, NoteSequence& target) :
    NoteSequenceAction (ctx, target, target.getSortedNotes()), before (NoteSequenceDetachState::capture (target))
{
    // Judged before detaching, so every transform that is effective now is taken out.
    for (const auto& played : target.getTransformedNotes())
    {
        NoteData record {played.key, played.velocity, played.start, played.length};

        for (const auto& transform : before.attached)
            if (transform->isEffective())
                transform->revert (record);

        ownNotes.push_back (target.makeDetachedNote (record));
    }
}

bool NoteSequenceDetachAction::perform()
{
    // Silences the detach itself, since the notes are still the old ones until
    // replaceNotesAndRecompute runs at the end.
    auto quiet = context;
    quiet.notify = false;
    quiet.update = false;
    quiet.newTransaction = false;

    if (!performed)
    {
        sequence->detach (quiet);
        after = NoteSequenceDetachState::capture (*sequence);

        // Whatever is attached now but was not before came from the detach, and undo has to take
        // it out of the project.
        for (const auto& transform : after.attached)
            if (std::find (before.attached.begin(), before.attached.end(), transform) == before.attached.end())
                createdModifiers.push_back (transform);

        performed = true;
    }
    else
    {
        // Redo brings back the very modifiers the first perform made, so later steps that edit
        // them still find them.
        for (const auto& transform : createdModifiers)
            sequence->getProject().addTransform (context, transform);

        after.applyTo (*sequence, context);
    }

    replaceNotesAndRecompute (ownNotes);
    return true;
}

bool NoteSequenceDetachAction::undo()
{
    before.applyTo (*sequence, context);

    // Runs after the old list is back, so this sequence no longer counts as an attachment; a
    // modifier still attached elsewhere stays in the project.
    for (const auto& transform : createdModifiers)
        if (transform->getAttachmentCount() == 0)
            sequence->getProject().removeTransform (context, transform);

    reinstateHeldValues();
    replaceNotesAndRecompute (notes);
    return true;
}

} // namespace Quorel::Core::Sequencer
