/*
 * Takes a snapshot of a sequence's detach state and writes it back. The snapshot shares the
 * transforms rather than copying them, so it preserves which ones are attached, their order and
 * their clip flags. Other changes made to a transform in between survive applyTo.
 */
#include "sequencer/notes/actions/NoteSequenceDetachState.h"

#include "sequencer/model/ModelKeys.h"
#include "sequencer/notes/NoteSequence.h"

namespace Quorel::Core::Sequencer
{

NoteSequenceDetachState NoteSequenceDetachState::capture (const NoteSequence& sequence)
{
    NoteSequenceDetachState state;
    state.detached = sequence.isDetached();
    state.attached = sequence.getAttachedTransforms();

    for (const auto& transform : state.attached)
    {
        // Global transforms stay in the attached list, but their flag is neither recorded nor
        // touched by applyTo.
        if (transform->isGlobal())
            continue;

        // A null pointer means the flag was never set; it becomes nullopt, which applyTo turns
        // into a removal, while a stored false is written back as false.
        const auto* flag = transform->getProperties().getOptional<bool> (Transform::detachedClipKey);
        state.detachedClipFlags.emplace_back (transform, flag != nullptr ? std::optional<bool> (*flag) : std::nullopt);
    }

    return state;
}

void NoteSequenceDetachState::applyTo (NoteSequence& sequence, const ActionContext& ctx) const
{
    auto flagContext = ctx;
    flagContext.undoable = false;
    flagContext.newTransaction = false;
    sequence.getProperties().set<bool> (ModelKeys::detached, detached, flagContext);

    sequence.replaceTransforms (ActionContext::allClear(), attached);

    for (const auto& [transform, flag] : detachedClipFlags)
    {
        auto& properties = transform->getProperties();

        if (flag.has_value())
            properties.set<bool> (Transform::detachedClipKey, *flag, ActionContext::allClear());
        else
            properties.remove (ActionContext::allClear(), Transform::detachedClipKey);
    }
}

} // namespace Quorel::Core::Sequencer
