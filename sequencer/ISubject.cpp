#include "sequencer/ISubject.h"

#include <algorithm>

namespace Quorel::Core::Sequencer
{

//==============================================================================
template <typename T>
void ISubject::Registrations<T>::add (T* item)
{
    const auto slot = static_cast<uint32_t> (slots.size());
    slots.push_back (item);

    if (chains == nullptr)
    {
        if (slots.size() > maxSearchedSlots)
            indexSlots();

        return;
    }

    nextOfSame.push_back (none);
    auto [it, inserted] = chains->try_emplace (item, Chain {slot, slot});

    if (!inserted)
    {
        nextOfSame[it->second.last] = slot;
        it->second.last = slot;
    }
}

template <typename T>
bool ISubject::Registrations<T>::blankFirst (T* item)
{
    if (chains == nullptr)
    {
        auto it = std::find (slots.begin(), slots.end(), item);

        if (it == slots.end())
            return false;

        *it = nullptr;
        ++numBlank;
        return true;
    }

    auto it = chains->find (item);

    if (it == chains->end())
        return false;

    const auto slot = it->second.first;

    if (nextOfSame[slot] == none)
        chains->erase (it);
    else
        it->second.first = nextOfSame[slot];

    slots[slot] = nullptr;
    nextOfSame[slot] = none;
    ++numBlank;
    return true;
}

template <typename T>
void ISubject::Registrations<T>::compact()
{
    if (numBlank == 0)
        return;

    if (chains == nullptr)
    {
        slots.erase (std::remove (slots.begin(), slots.end(), nullptr), slots.end());
        numBlank = 0;
        return;
    }

    // Moves the live slots down in place and relinks each chain as its slots arrive, in order,
    // with "last" holding the newest slot seen so far; nothing is allocated.
    for (auto& entry : *chains)
        entry.second.last = none;

    uint32_t kept = 0;

    for (size_t slot = 0; slot < slots.size(); ++slot)
    {
        auto* item = slots[slot];

        if (item == nullptr)
            continue;

        slots[kept] = item;
        nextOfSame[kept] = none;
        auto& chain = chains->find (item)->second;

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

template <typename T>
void ISubject::Registrations<T>::indexSlots()
{
    auto index = std::make_unique<std::unordered_map<T*, Chain>>();
    index->reserve (slots.size());
    std::vector<uint32_t> next (slots.size(), none);

    for (size_t slot = 0; slot < slots.size(); ++slot)
    {
        if (slots[slot] == nullptr)
            continue;

        const auto position = static_cast<uint32_t> (slot);
        auto [it, inserted] = index->try_emplace (slots[slot], Chain {position, position});

        if (!inserted)
        {
            next[it->second.last] = position;
            it->second.last = position;
        }
    }

    chains = std::move (index);
    nextOfSame = std::move (next);
}

template class ISubject::Registrations<IObserver>;
template class ISubject::Registrations<ISubject::IInvalidator>;

//==============================================================================
ISubject::~ISubject()
{
    // A walk still on the stack (a callback destroyed its own subject) must stop without
    // touching the freed lists.
    for (auto* frame = walkFrames; frame != nullptr; frame = frame->outer)
        frame->subjectDestroyed = true;

    for (size_t i = 0; i < invalidators.numSlots(); ++i)
        if (auto* invalidator = invalidators.at (i))
            invalidator->invalidate();
}

void ISubject::addObserver (IObserver* observer) { observers.add (observer); }

void ISubject::removeObserver (IObserver* observer)
{
    if (observer == nullptr || !observers.blankFirst (observer))
        return;

    // A running walk stands on a slot, so only the outermost walk's end may drop blanked slots.
    if (isNotifying())
        removalPending = true;
    else if (observers.isSparse())
        observers.compact();
}

void ISubject::addInvalidator (IInvalidator* invalidator) { invalidators.add (invalidator); }

void ISubject::removeInvalidator (IInvalidator* invalidator)
{
    if (invalidator != nullptr && invalidators.blankFirst (invalidator) && invalidators.isSparse())
        invalidators.compact();
}

void ISubject::beginWalk (WalkFrame& frame) noexcept
{
    walkFrames = &frame;
    ++notifyDepth;
}

void ISubject::endWalk (WalkFrame& frame) noexcept
{
    walkFrames = frame.outer;

    // Only the outermost walk compacts: an inner walk must not move entries the outer one
    // is still positioned on.
    if (--notifyDepth == 0 && removalPending)
    {
        observers.compact();
        removalPending = false;
    }
}

} // namespace Quorel::Core::Sequencer
