#pragma once

#include "sequencer/observers/ScopedObserver.h"
#include "state/selection/SelectedItem.h"
#include "ui/timeline/Selectable.h"

#include <optional>

namespace Quorel::UI::Utility
{

/** A component that shows whether its item is the single selected one, and selects it on a press.
    Item is a std::shared_ptr. */
template <typename Item>
class SyncedSelectable : public Selectable, public SelectedItem<Item>::Observer
{
public:
    using Subject = SelectedItem<Item>;

    SyncedSelectable (Subject* subjectToUse, Item itemToShow, bool leftButtonOnly) :
        Selectable (false, false, leftButtonOnly), item (std::move (itemToShow)), subject (subjectToUse)
    {
        if (subject != nullptr)
        {
            setSelected (subject->getSelectedItem() == item);
            registration.emplace (this, subject);
        }
    }

    void onSelectedItemChanged (const Item& selected) override { setSelected (selected == item); }

    void selectionRequested (bool selected) override
    {
        if (subject != nullptr)
            subject->setSelectedItem (selected ? item : Item {});
    }

    const Item& getItem() const noexcept { return item; }

protected:
    Item item;
    Subject* subject;

private:
    std::optional<Core::Sequencer::ScopedObserver<SyncedSelectable, Subject>> registration;
};

} // namespace Quorel::UI::Utility
