#pragma once

#include "sequencer/NonCopyable.h"

namespace Quorel::Core::Sequencer
{

/** Marks, on the current thread, that a change of a global transform is in progress; live sync
    reads the mark. Scopes nest: each restores the value it found.
*/
class ScopedGlobalChange : private Utilities::NonCopyable
{
public:
    explicit ScopedGlobalChange (bool isGlobalChange) noexcept;
    ~ScopedGlobalChange();

    static bool isActive() noexcept;

private:
    bool previous;
};

} // namespace Quorel::Core::Sequencer
