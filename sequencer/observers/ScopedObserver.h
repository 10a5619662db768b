/*
 * Pairs each registration made on a subject with its removal. Construction enters the handle as an
 * invalidator and then adds the observer; destruction takes both back, unless the subject has
 * called invalidate before. The subjectAlive flag links these paths and decides whether the
 * subject pointer may still be used.
 */
#pragma once

#include "sequencer/NonCopyable.h"
#include "sequencer/observers/ISubject.h"

namespace Quorel::Core::Sequencer
{

/** Registers an observer with a subject for its own lifetime.

    ObserverType converts to SubjectType::Observer; SubjectType derives from ISubject. When the
    subject dies first the handle is invalidated and its destructor touches nothing.
*/
template <typename ObserverType, typename SubjectType>
class ScopedObserver final : public ISubject::IInvalidator, private Utilities::NonCopyable
{
public:
    // A null subject is accepted: nothing is registered and subjectAlive starts false, so the
    // destructor returns at once.
    ScopedObserver (ObserverType* observerToRegister, SubjectType* subjectToObserve) :
        observer (observerToRegister), subject (subjectToObserve), subjectAlive (subjectToObserve != nullptr)
    {
        if (subjectAlive)
        {
            subjectBase()->addInvalidator (this);
            subjectBase()->addObserver (asRegistered());
        }
    }

    ScopedObserver (ObserverType& observerToRegister, SubjectType& subjectToObserve) :
        ScopedObserver (&observerToRegister, &subjectToObserve)
    {
    }

    ~ScopedObserver() override
    {
        if (!subjectAlive)
            return;

        // Removal has to pass the same pointer that addObserver received, so both go through
        // asRegistered.
        subjectBase()->removeObserver (asRegistered());
        subjectBase()->removeInvalidator (this);
    }

    void invalidate() override { subjectAlive = false; }

    ObserverType* getObserver() const noexcept { return observer; }
    SubjectType* getSubject() const noexcept { return subjectAlive ? subject : nullptr; }
    bool isSubjectAlive() const noexcept { return subjectAlive; }

private:
    ISubject* subjectBase() const noexcept { return static_cast<ISubject*> (subject); }

    // Casts by way of the subject's own Observer interface, because an ObserverType that
    // implements several observer interfaces can hold more than one IObserver base, which makes a
    // direct cast ambiguous.
    IObserver* asRegistered() const noexcept
    {
        using Interface = typename SubjectType::Observer;
        return static_cast<IObserver*> (static_cast<Interface*> (observer));
    }

    ObserverType* observer;
    SubjectType* subject;
    bool subjectAlive;
};

} // namespace Quorel::Core::Sequencer
