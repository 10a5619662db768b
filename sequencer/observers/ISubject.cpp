#include "sequencer/observers/ISubject.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace Quorel::Core::Sequencer
{
namespace
{

constexpr uint32_t none = 0xffffffffu;

/** Lists up to this long are searched from the front. */
constexpr size_t maxSearchedSlots = 16;

/** The slots of one long list by pointer: each pointer's first and last live slot, and for every
    slot the next live slot of the same pointer.
*/
struct SlotIndex
{
    struct Chain
    {
        uint32_t first;
        uint32_t last;
    };

    bool built = false;
    size_t numBlank = 0;
    std::unordered_map<const void*, Chain> chains;
    std::vector<uint32_t> nextOfSame;

    template <typename T>
    void build (const std::vector<T*>& slots)
    {
        chains.clear();
        chains.reserve (slots.size());
        nextOfSame.assign (slots.size(), none);
        numBlank = 0;

        for (size_t slot = 0; slot < slots.size(); ++slot)
        {
            if (slots[slot] == nullptr)
                ++numBlank;
            else
                link (slots[slot], static_cast<uint32_t> (slot));
        }

        built = true;
    }

    void append (const void* item, uint32_t slot)
    {
        nextOfSame.push_back (none);
        link (item, slot);
    }

    /** Takes the first live slot of the item out of its chain; none when it has no slot. */
    uint32_t takeFirst (const void* item)
    {
        auto it = chains.find (item);

        if (it == chains.end())
            return none;

        const auto slot = it->second.first;

        if (nextOfSame[slot] == none)
            chains.erase (it);
        else
            it->second.first = nextOfSame[slot];

        nextOfSame[slot] = none;
        ++numBlank;
        return slot;
    }

    bool isSparse (size_t numSlots) const noexcept { return 2 * numBlank >= numSlots; }

    /** Drops the blanked slots in place, relinking each chain as its slots arrive in order (with
        "last" holding the newest one seen so far); nothing is allocated.
    */
    template <typename T>
    void compact (std::vector<T*>& slots) noexcept
    {
        if (numBlank == 0)
            return;

        for (auto& entry : chains)
            entry.second.last = none;

        uint32_t kept = 0;

        for (auto* item : slots)
        {
            if (item == nullptr)
                continue;

            slots[kept] = item;
            nextOfSame[kept] = none;
            auto& chain = chains.find (item)->second;

            if (chain.last == none)
                chain.first = kept;
            else
                nextOfSame[chain.last] = kept;

            chain.last = kept;
            ++kept;
        }

        slots.resize (kept);
        nextOfSame.resize (kept);
        numBlank = 0;
    }

private:
    void link (const void* item, uint32_t slot)
    {
        auto [it, inserted] = chains.try_emplace (item, Chain {slot, slot});

        if (!inserted)
        {
            nextOfSame[it->second.last] = slot;
            it->second.last = slot;
        }
    }
};

template <typename T>
void addSlot (std::vector<T*>& slots, SlotIndex* index, T* item)
{
    slots.push_back (item);

    if (index != nullptr && index->built)
        index->append (item, static_cast<uint32_t> (slots.size() - 1));
}

/** The index of a long list, built when first needed: lists that only grow, as while a session
    loads, never pay for one. Without memory for it, the list is searched instead.
*/
template <typename T>
SlotIndex* indexFor (std::vector<T*>& slots, SlotIndex& index) noexcept
{
    if (index.built)
        return &index;

    if (slots.size() <= maxSearchedSlots)
        return nullptr;

    try
    {
        index.build (slots);
        return &index;
    }
    catch (...)
    {
        index.chains.clear();
        index.nextOfSame.clear();
        return nullptr;
    }
}

/** Finds and takes the first live slot of the item; none when it has none. */
template <typename T>
uint32_t takeFirstSlot (std::vector<T*>& slots, SlotIndex* index, T* item)
{
    if (index != nullptr)
        return index->takeFirst (item);

    auto it = std::find (slots.begin(), slots.end(), item);
    return it != slots.end() ? static_cast<uint32_t> (it - slots.begin()) : none;
}

template <typename T>
void dropBlankSlots (std::vector<T*>& slots, SlotIndex* index) noexcept
{
    if (index != nullptr && index->built)
        index->compact (slots);
    else
        slots.erase (std::remove (slots.begin(), slots.end(), nullptr), slots.end());
}

} // namespace

struct ISubject::Indexes
{
    SlotIndex observers;
    SlotIndex invalidators;
};

//==============================================================================
ISubject::ISubject() = default;

ISubject::~ISubject()
{
    // A walk still on the stack (a callback destroyed its own subject) must stop without
    // touching the freed lists.
    for (auto* frame = walkFrames; frame != nullptr; frame = frame->outer)
        frame->subjectDestroyed = true;

    for (auto* invalidator : invalidators)
        if (invalidator != nullptr)
            invalidator->invalidate();
}

void ISubject::addObserver (IObserver* observer)
{
    if (indexes == nullptr && observers.size() >= maxSearchedSlots)
        indexes = std::make_unique<Indexes>();

    addSlot (observers, indexes != nullptr ? &indexes->observers : nullptr, observer);
}

void ISubject::removeObserver (IObserver* observer)
{
    if (observer == nullptr)
        return;

    auto* index = indexes != nullptr ? indexFor (observers, indexes->observers) : nullptr;
    const auto slot = takeFirstSlot (observers, index, observer);

    if (slot == none)
        return;

    // A running walk stands on a slot, so only the outermost walk's end may move slots.
    if (index == nullptr && !isNotifying())
    {
        observers.erase (observers.begin() + slot);
        return;
    }

    observers[slot] = nullptr;

    if (index != nullptr && !isNotifying() && index->isSparse (observers.size()))
        index->compact (observers);
}

void ISubject::addInvalidator (IInvalidator* invalidator)
{
    if (indexes == nullptr && invalidators.size() >= maxSearchedSlots)
        indexes = std::make_unique<Indexes>();

    addSlot (invalidators, indexes != nullptr ? &indexes->invalidators : nullptr, invalidator);
}

void ISubject::removeInvalidator (IInvalidator* invalidator)
{
    if (invalidator == nullptr)
        return;

    auto* index = indexes != nullptr ? indexFor (invalidators, indexes->invalidators) : nullptr;
    const auto slot = takeFirstSlot (invalidators, index, invalidator);

    if (slot == none)
        return;

    if (index == nullptr)
    {
        invalidators.erase (invalidators.begin() + slot);
        return;
    }

    invalidators[slot] = nullptr;

    if (index->isSparse (invalidators.size()))
        index->compact (invalidators);
}

size_t ISubject::getNumObservers() const noexcept
{
    if (indexes != nullptr && indexes->observers.built)
        return observers.size() - indexes->observers.numBlank;

    return static_cast<size_t> (
        std::count_if (observers.begin(), observers.end(), [] (auto* o) { return o != nullptr; }));
}

void ISubject::beginWalk (WalkFrame& frame) noexcept { walkFrames = &frame; }

void ISubject::endWalk (WalkFrame& frame) noexcept
{
    walkFrames = frame.outer;

    // Only the outermost walk drops the blanked slots: an inner walk must not move entries the
    // outer one is still positioned on.
    if (walkFrames == nullptr)
        dropBlankSlots (observers, indexes != nullptr ? &indexes->observers : nullptr);
}

} // namespace Quorel::Core::Sequencer
