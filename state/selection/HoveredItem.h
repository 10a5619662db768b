#pragma once

#include "sequencer/observers/IObserver.h"
#include "sequencer/observers/ISubject.h"
#include "state/selection/ISelectionItem.h"

namespace Quorel::UI::Utility
{

/** The observable item under the mouse (Item is a std::shared_ptr). Message thread. */
template <typename Item>
class HoveredItem : public ISelectionItem<Item>, public Core::Sequencer::ISubject
{
public:
    class Observer : public Core::Sequencer::IObserver
    {
    public:
        virtual void onHoverItemChanged (const Item& item) = 0;
    };

    /** Observers are told even when the item did not change; nothing while locked. */
    void setHoverItem (const Item& newItem)
    {
        if (locked)
            return;

        item = newItem;
        notifyObservers<Observer> ([this] (Observer* o) { o->onHoverItemChanged (item); });
    }

    const Item& getHoverItem() const noexcept { return item; }
    void setLocked (bool shouldLock) noexcept { locked = shouldLock; }

private:
    Item item;
    bool locked = false;
};

} // namespace Quorel::UI::Utility
