#pragma once

#include "sequencer/IObserver.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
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

    ISubject() = default;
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
    bool isNotifying() const noexcept { return notifyDepth > 0; }

    /** The number of live registrations (blanked entries are not counted). */
    size_t getNumObservers() const noexcept { return observers.numLive(); }

    /** Calls the function once for every registered observer, as the given Observer interface. */
    template <typename ObserverType>
    void notifyObservers (std::function<void (ObserverType*)> function)
    {
        Walk walk (*this);

        // The bound is read again after every call, so entries appended by the callback are
        // visited; blanked entries stay in place until the outermost walk ends.
        for (size_t i = 0; i < observers.numSlots(); ++i)
        {
            auto* observer = observers.at (i);

            if (observer == nullptr)
                continue;

            function (static_cast<ObserverType*> (observer));

            if (walk.frame.subjectDestroyed)
                return;
        }
    }

private:
    /** Pointers in registration order, where a removal blanks its slot. Removal finds the first
        live slot of a pointer in constant time on average: longer lists keep, per pointer, the
        chain of its slots.
    */
    template <typename T>
    class Registrations
    {
    public:
        size_t numSlots() const noexcept { return slots.size(); }
        size_t numLive() const noexcept { return slots.size() - numBlank; }
        T* at (size_t slot) const noexcept { return slots[slot]; }

        void add (T* item);

        /** Blanks the first live slot of the item; false when it has none. */
        bool blankFirst (T* item);

        bool hasBlanks() const noexcept { return numBlank > 0; }

        /** True when the blanked slots are worth dropping. */
        bool isSparse() const noexcept { return numBlank > 0 && 2 * numBlank >= slots.size(); }

        /** Drops the blanked slots, keeping the order of the others. */
        void compact();

    private:
        static constexpr uint32_t none = 0xffffffffu;

        /** Lists up to this long are searched from the front. */
        static constexpr size_t maxSearchedSlots = 16;

        struct Chain
        {
            uint32_t first;
            uint32_t last;
        };

        void indexSlots();

        std::vector<T*> slots;
        size_t numBlank = 0;

        // Only for long lists: the first and last live slot of each pointer, and for every slot
        // the next live slot of the same pointer.
        std::unique_ptr<std::unordered_map<T*, Chain>> chains;
        std::vector<uint32_t> nextOfSame;
    };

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

    Registrations<IObserver> observers;
    Registrations<IInvalidator> invalidators;
    WalkFrame* walkFrames = nullptr;
    int notifyDepth = 0;
    bool removalPending = false;
};

} // namespace Quorel::Core::Sequencer
