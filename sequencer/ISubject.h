#pragma once

#include "sequencer/IObserver.h"

#include <functional>
#include <list>

namespace Quorel::Core::Sequencer
{

/** The base of every subject: keeps the registrations and calls the observers synchronously.

    Observers are called in registration order. A callback may register further observers (they
    are called later in the same walk), unregister any observer (it is not called again in that
    walk), notify the same subject again, or even destroy the subject.
*/
class ISubject
{
public:
    /** The interface of a registration handle, told when the subject is destroyed. */
    class IInvalidator
    {
    public:
        virtual ~IInvalidator() = default;
        virtual void invalidate() = 0;
    };

    using ObserverList = std::list<IObserver*>;

    ISubject() = default;
    virtual ~ISubject();

    ISubject (const ISubject&) = delete;
    ISubject& operator= (const ISubject&) = delete;

    /** Appends a registration; the same observer may be registered more than once. */
    ObserverList::iterator addObserver (IObserver* observer);

    /** Ends the first registration of the observer: blanked while a walk runs, unlinked otherwise. */
    void removeObserver (IObserver* observer);

    void addInvalidator (IInvalidator* invalidator);
    void removeInvalidator (IInvalidator* invalidator);

    /** True while at least one notification walk of this subject is running. */
    bool isNotifying() const noexcept { return notifyDepth > 0; }

    /** The number of live registrations (blanked entries are not counted). */
    size_t getNumObservers() const noexcept;

    /** Calls the function once for every registered observer, as the given Observer interface. */
    template <typename ObserverType>
    void notifyObservers (std::function<void (ObserverType*)> function)
    {
        Walk walk (*this);

        // The next link is read only after the call has returned, so entries appended by the
        // callback are visited, and blanked entries stay in place until the outermost walk ends.
        for (auto it = observers.begin(); it != observers.end(); ++it)
        {
            if (*it == nullptr)
                continue;

            function (static_cast<ObserverType*> (*it));

            if (walk.frame.subjectDestroyed)
                return;
        }
    }

private:
    struct WalkFrame
    {
        WalkFrame* outer = nullptr;
        bool subjectDestroyed = false;
    };

    /** One notification walk on the stack; ends the walk even when a callback throws. */
    struct Walk
    {
        explicit Walk (ISubject& s) : subject (s), frame {s.walkFrames} { subject.beginWalk (frame); }
        ~Walk()
        {
            if (!frame.subjectDestroyed)
                subject.endWalk (frame);
        }

        Walk (const Walk&) = delete;
        Walk& operator= (const Walk&) = delete;

        ISubject& subject;
        WalkFrame frame;
    };

    void beginWalk (WalkFrame& frame) noexcept;
    void endWalk (WalkFrame& frame) noexcept;

    ObserverList observers;
    std::list<IInvalidator*> invalidators;
    WalkFrame* walkFrames = nullptr;
    int notifyDepth = 0;
    bool removalPending = false;
};

} // namespace Quorel::Core::Sequencer
