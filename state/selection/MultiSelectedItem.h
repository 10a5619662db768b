#pragma once

#include "sequencer/observers/IObserver.h"
#include "sequencer/observers/ISubject.h"

#include <optional>
#include <set>
#include <utility>

namespace Quorel::UI::Utility
{

/** An observable multi-selection of shared pointers (Item is a std::shared_ptr), ordered by
    pointer value, with the anchor a range selection starts from. Message thread. */
template <typename Item>
class MultiSelectedItem : public Core::Sequencer::ISubject
{
public:
    class Observer : public Core::Sequencer::IObserver
    {
    public:
        virtual void onSelectionChanged (const Item& item, bool selected) = 0;
        /** One user gesture (a click, a range) finished changing the selection. */
        virtual void onSelectionGestureFinished() {}
    };

    /** Nothing while locked; an item already selected is not announced again. */
    void addItem (const Item& item, bool finishGesture)
    {
        if (locked)
            return;

        if (selection.insert (item).second)
            notify ([&item] (Observer* o) { o->onSelectionChanged (item, true); });

        if (finishGesture)
            finishSelectionGesture();
    }

    void removeItem (const Item& item, bool finishGesture)
    {
        if (selection.erase (item) > 0)
            notify ([&item] (Observer* o) { o->onSelectionChanged (item, false); });

        if (finishGesture)
            finishSelectionGesture();
    }

    /** Observers told of each removed item already see an empty selection. */
    void clearSelection (bool finishGesture)
    {
        anchor.reset();
        auto removed = std::exchange (selection, {});

        for (const auto& item : removed)
            notify ([&item] (Observer* o) { o->onSelectionChanged (item, false); });

        if (finishGesture)
            finishSelectionGesture();
    }

    void finishSelectionGesture()
    {
        notify ([] (Observer* o) { o->onSelectionGestureFinished(); });
    }

    bool contains (const Item& item) const { return selection.count (item) > 0; }
    const std::set<Item>& getSelection() const noexcept { return selection; }

    void setAnchor (const Item& item) { anchor = item; }
    const std::optional<Item>& getAnchor() const noexcept { return anchor; }

    void setLocked (bool shouldLock) noexcept { locked = shouldLock; }
    bool isLocked() const noexcept { return locked; }

private:
    template <typename Function>
    void notify (Function&& function)
    {
        notifyObservers<Observer> (std::forward<Function> (function));
    }

    std::set<Item> selection;
    std::optional<Item> anchor;
    bool locked = false;
};

} // namespace Quorel::UI::Utility
