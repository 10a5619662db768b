#include "sequencer/ISubject.h"

#include <algorithm>

namespace Quorel::Core::Sequencer
{

ISubject::~ISubject()
{
    // A walk still on the stack (a callback destroyed its own subject) must stop without
    // touching the freed lists.
    for (auto* frame = walkFrames; frame != nullptr; frame = frame->outer)
        frame->subjectDestroyed = true;

    for (auto* invalidator : invalidators)
        invalidator->invalidate();
}

ISubject::ObserverList::iterator ISubject::addObserver (IObserver* observer)
{
    return observers.insert (observers.end(), observer);
}

void ISubject::removeObserver (IObserver* observer)
{
    if (observer == nullptr)
        return;

    auto it = std::find (observers.begin(), observers.end(), observer);

    if (it == observers.end())
        return;

    if (isNotifying())
    {
        *it = nullptr;
        removalPending = true;
    }
    else
    {
        observers.erase (it);
    }
}

void ISubject::addInvalidator (IInvalidator* invalidator) { invalidators.push_back (invalidator); }

void ISubject::removeInvalidator (IInvalidator* invalidator)
{
    auto it = std::find (invalidators.begin(), invalidators.end(), invalidator);

    if (it != invalidators.end())
        invalidators.erase (it);
}

size_t ISubject::getNumObservers() const noexcept
{
    return static_cast<size_t> (
        std::count_if (observers.begin(), observers.end(), [] (auto* o) { return o != nullptr; }));
}

void ISubject::beginWalk (WalkFrame& frame) noexcept
{
    walkFrames = &frame;
    ++notifyDepth;
}

void ISubject::endWalk (WalkFrame& frame) noexcept
{
    walkFrames = frame.outer;

    // Only the outermost walk compacts: an inner walk must not free entries the outer one
    // is still positioned on.
    if (--notifyDepth == 0 && removalPending)
    {
        observers.remove (nullptr);
        removalPending = false;
    }
}

} // namespace Quorel::Core::Sequencer
