#pragma once

#include "sequencer/observers/IObserver.h"

#include <functional>
#include <memory>
#include <vector>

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

    ISubject();
    virtual ~ISubject();

    ISubject (const ISubject&) = delete;
    ISubject& operator= (const ISubject&) = delete;

    /** Appends a registration; the same observer may be registered more than once. */
    void addObserver (IObserver* observer);

    /** Ends the first registration of the observer: blanked while a walk runs, unlinked otherwise. */
    void removeObserver (IObserver* observer);

    void addInvalidator (IInvalidator* invalidator);
    void removeInvalidator (IInvalidator* invalidator);

    /** True while at least one notification walk of this subject is running. */
    bool isNotifying() const noexcept { return walkFrames != nullptr; }

    /** The number of live registrations (blanked entries are not counted). */
    size_t getNumObservers() const noexcept;

    /** Calls the function once for every registered observer, as the given Observer interface.
        The function is taken as it is, not wrapped, since notifying is frequent.
    */
    template <typename ObserverType, typename Function>
    void notifyObservers (Function&& function)
    {
        Walk walk (*this);

        // The bound is read again after every call, so entries appended by the callback are
        // visited; blanked entries stay in place until the outermost walk ends.
        for (size_t i = 0; i < observers.size(); ++i)
        {
            auto* observer = observers[i];

            if (observer == nullptr)
                continue;

            function (static_cast<ObserverType*> (observer));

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

    /** For long lists: where each pointer's live slots are, so removal needs no search. */
    struct Indexes;

    void beginWalk (WalkFrame& frame) noexcept;
    void endWalk (WalkFrame& frame) noexcept;

    // Registration order, with nullptr for a registration ended during a walk. Every model object
    // holds a few subjects, so they stay as small as a pair of lists.
    std::vector<IObserver*> observers;
    std::vector<IInvalidator*> invalidators;
    std::unique_ptr<Indexes> indexes;
    WalkFrame* walkFrames = nullptr;
};

} // namespace Quorel::Core::Sequencer
