#pragma once

#include "sequencer/observers/IObserver.h"
#include "sequencer/observers/ISubject.h"
#include "state/selection/ISelectionItem.h"

namespace Quorel::UI::Utility
{

/** An observable single selection (Item is a std::shared_ptr). Message thread. */
template <typename Item>
class SelectedItem : public ISelectionItem<Item>, public Core::Sequencer::ISubject
{
public:
    class Observer : public Core::Sequencer::IObserver
    {
    public:
        virtual void onSelectedItemChanged (const Item& item) = 0;
    };

    /** Observers are told even when the item did not change; nothing while locked. */
    void setSelectedItem (const Item& newItem)
    {
        if (locked)
            return;

        item = newItem;
        notifyObservers<Observer> ([this] (Observer* o) { o->onSelectedItemChanged (item); });
    }

    const Item& getSelectedItem() const noexcept { return item; }
    void setLocked (bool shouldLock) noexcept { locked = shouldLock; }

private:
    Item item;
    bool locked = false;
};

} // namespace Quorel::UI::Utility
