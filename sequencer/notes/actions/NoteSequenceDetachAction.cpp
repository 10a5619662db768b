#include "sequencer/notes/actions/NoteSequenceDetachAction.h"

namespace Quorel::Core::Sequencer
{
NoteSequenceDetachAction::NoteSequenceDetachAction (const ActionContext& ctx, NoteSequence& target) :
    NoteSequenceAction (ctx, target, {})
{
    // Judged before detaching, so every transform that is effective now is taken out.
    const auto transforms = target.getAttachedTransforms();

    for (const auto& played : target.getTransformedNotes())
    {
        NoteData record {played.key, played.velocity, played.start, played.length};

        for (const auto& transform : transforms)
            if (transform->isEffective())
                transform->revert (record);

        ownNotes.push_back (target.makeDetachedNote (record));
    }
}

bool NoteSequenceDetachAction::perform()
{
    auto quiet = context;
    quiet.notify = false;
    quiet.update = false;
    sequence->detach (quiet);

    quiet.newTransaction = false;
    sequence->replaceNotes (quiet, ownNotes);

    sequence->recompute (context);
    return true;
}

bool NoteSequenceDetachAction::undo()
{
    sequence->reattach (context);
    return true;
}

} // namespace Quorel::Core::Sequencer
