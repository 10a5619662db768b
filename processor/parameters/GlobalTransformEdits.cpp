/*
 * Hands the latest value of each slot from any thread to a function run by the async update.
 */
#include "processor/parameters/GlobalTransformEdits.h"

namespace Quorel::Parameters
{
GlobalTransformEdits::GlobalTransformEdits() { applies.reserve (capacity); }

GlobalTransformEdits::~GlobalTransformEdits() { cancelPendingUpdate(); }

int GlobalTransformEdits::addSlot (Apply apply)
{
    const int index = slotCount.load();

    if (index >= capacity)
    {
        jassertfalse;
        return -1;
    }

    // The function is stored before the count rises, so an index below the count has its function.
    applies.push_back (std::move (apply));
    slotCount.store (index + 1);
    return index;
}

void GlobalTransformEdits::post (int slot, float value) noexcept
{
    if (slot < 0 || slot >= slotCount.load())
        return;

    // The value goes in before the flag, so whoever sees the flag reads this value or a newer one.
    slots[(size_t) slot].value.store (value);
    slots[(size_t) slot].pending.store (true);
    triggerAsyncUpdate();
}

void GlobalTransformEdits::close()
{
    closed = true;
    cancelPendingUpdate();
}

void GlobalTransformEdits::applyPending()
{
    cancelPendingUpdate();
    handleAsyncUpdate();
}

void GlobalTransformEdits::handleAsyncUpdate()
{
    const int count = slotCount.load();

    for (int index = 0; index < count && !closed; ++index)
    {
        auto& slot = slots[(size_t) index];

        // Clearing before reading lets a post in between mark the slot again.
        if (slot.pending.exchange (false))
            applies[(size_t) index](slot.value.load());
    }
}

} // namespace Quorel::Parameters
