#pragma once

#include "sequencer/undo/ActionContext.h"

#include <list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Quorel::Core::Sequencer
{
class NoteSequence;
class Transform;

/** What detaching or reattaching a sequence changes besides its notes: the "detached" flag, the
    attached transforms (global ones included) and each own transform's "detachedClip" flag, kept
    as absent where it was never set. The undo steps of both take it before and give it back.
*/
struct NoteSequenceDetachState
{
    static NoteSequenceDetachState capture (const NoteSequence& sequence);

    /** Sets the flag with ctx minus undoable and newTransaction; the list and the transforms'
        flags change unrecorded and untold, the caller recomputes and notifies once.
    */
    void applyTo (NoteSequence& sequence, const ActionContext& ctx) const;

    bool detached = false;
    std::list<std::shared_ptr<Transform>> attached;
    std::vector<std::pair<std::shared_ptr<Transform>, std::optional<bool>>> detachedClipFlags;
};

} // namespace Quorel::Core::Sequencer
