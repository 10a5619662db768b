#include "sequencer/notes/ScopedGlobalChange.h"

namespace Quorel::Core::Sequencer
{
namespace
{
// The model belongs to the message thread.
bool globalChangeActive = false;
} // namespace

ScopedGlobalChange::ScopedGlobalChange (bool isGlobalChange) noexcept : previous (globalChangeActive)
{
    globalChangeActive = isGlobalChange;
}

ScopedGlobalChange::~ScopedGlobalChange() { globalChangeActive = previous; }

bool ScopedGlobalChange::isActive() noexcept { return globalChangeActive; }

} // namespace Quorel::Core::Sequencer
