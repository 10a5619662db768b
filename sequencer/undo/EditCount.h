#pragma once

#include <cstdint>

namespace Quorel::Core::Sequencer
{

/** How many model edits the undo managers of this process applied so far, recorded or not, undos and
    redos included; any thread. A reader that follows one session's edits also sees the others'. */
std::uint64_t editCount() noexcept;

} // namespace Quorel::Core::Sequencer
