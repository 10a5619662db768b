/*
 * Makes a new set of notes the content of a sequence and swaps its transforms to match, as when
 * shaped chord notes become real ones. The constructor prepares both transform lists, and perform
 * and undo then exchange notes and transforms together. Recomputing and notifying wait until both
 * are in place.
 */
#include "sequencer/notes/actions/NoteSequenceChordDestructiveAction.h"

#include "sequencer/model/Project.h"

#include <algorithm>

namespace Quorel::Core::Sequencer
{

NoteSequenceChordDestructiveAction::NoteSequenceChordDestructiveAction (const ActionContext& ctx, NoteSequence& target,
                                                                        NoteSequence::NoteList newNotes) :
    NoteChangeAction (ctx, target, std::move (newNotes)),
    previousTransforms (target.getAttachedTransforms())
{
    for (const auto& transform : previousTransforms)
    {
        // Master and global transforms stay attached as the same objects, so they appear in both
        // the old and the new list.
        if (NoteSequence::isMasterKind (*transform) || transform->isGlobal())
        {
            newTransforms.push_back (transform);
            continue;
        }

        // A shaping transform whose copy cannot be made is dropped: its effect is in the notes now.
        const auto copyUid = transform->duplicate (std::nullopt, ctx);

        if (auto copy = target.getProject().getTransform (copyUid).lock(); copyUid != 0 && copy != nullptr)
        {
            // The duplicate is reset rather than the original, which undo must be able to attach
            // again with its settings intact.
            copy->reset (ctx);
            newTransforms.push_back (copy);
        }
    }
}

NoteSequence::NoteList NoteSequenceChordDestructiveAction::copyShapedChord (NoteSequence& target)
{
    NoteSequence::NoteList result;
    result.reserve (target.getTransformedChordNotes().size());

    // Makes a new note from each shaped note's key, velocity and times; no shaped notes give an
    // empty list.
    for (const auto& shaped : target.getTransformedChordNotes())
        result.push_back (target.makeNote ({shaped.key, shaped.velocity, shaped.start, shaped.length}));

    return result;
}

bool NoteSequenceChordDestructiveAction::hasKeyOf (const Note& note, const std::vector<TransformedNote>& shownNotes)
{
    // Only the key is compared, so a shown note at another time or velocity still counts.
    return std::any_of (shownNotes.begin(), shownNotes.end(),
                        [&note] (const auto& shown) { return shown.key == note.key; });
}

bool NoteSequenceChordDestructiveAction::perform()
{
    reinstateHeldValues();
    // Both replacements get allClear() instead of the action's context, whose update and notify
    // settings are applied once, in applyAndNotify.
    sequence->replaceNotes (ActionContext::allClear(), notes);
    sequence->replaceTransforms (ActionContext::allClear(), newTransforms);
    applyAndNotify();
    return true;
}

bool NoteSequenceChordDestructiveAction::undo()
{
    restoreKeptCopy (ActionContext::allClear());
    sequence->replaceTransforms (ActionContext::allClear(), previousTransforms);
    applyAndNotify();
    return true;
}

void NoteSequenceChordDestructiveAction::applyAndNotify()
{
    // Reapplying comes before the notifications, so that listeners which read the sequence find
    // the recomputed notes.
    if (context.update)
        sequence->reapplyTransforms();

    if (context.notify)
    {
        sequence->notifyTransformsChanged();
        notify();
    }
}

} // namespace Quorel::Core::Sequencer
