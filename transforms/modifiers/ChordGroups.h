#pragma once

#include "sequencer/notes/TransformedNote.h"

#include <functional>
#include <vector>

namespace Quorel::Core::Sequencer::Transforms::Modifiers
{
/** Runs transformChord on each run of consecutive notes that share one live chord and keeps the runs
    without a live chord as they are, so a clip's own notes pass a chord modifier untouched. The list
    becomes the runs in order; true when every transformed run gave true.
*/
bool transformChordGroups (std::vector<TransformedNote>& notes,
                           const std::function<bool (std::vector<TransformedNote>&)>& transformChord);

} // namespace Quorel::Core::Sequencer::Transforms::Modifiers
