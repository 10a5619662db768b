#pragma once

#include "sequencer/observers/ScopedObserver.h"
#include "state/selection/HoveredItem.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>

namespace Quorel::UI::Utility
{

/** A component that publishes itself as the hovered item while the mouse is over it, and follows
    the hover subject. Item is a std::shared_ptr. */
template <typename Item>
class SyncedHoverable : public virtual juce::Component, public HoveredItem<Item>::Observer
{
public:
    using Subject = HoveredItem<Item>;

    SyncedHoverable (Subject* subjectToUse, Item itemToShow) :
        hoverableItem (std::move (itemToShow)), hoverSubject (subjectToUse)
    {
        if (hoverSubject != nullptr)
        {
            hovered = hoverSubject->getHoverItem() == hoverableItem;
            registration.emplace (this, hoverSubject);
        }
    }

    void onHoverItemChanged (const Item& hoveredItem) override { hovered = hoveredItem == hoverableItem; }

    /** Publishes through the hoverSubject; hovered changes with the notification that follows. */
    virtual void setHovered (bool isOver)
    {
        if (hoverSubject != nullptr)
            hoverSubject->setHoverItem (isOver ? hoverableItem : Item {});
    }

    bool isHovered() const noexcept { return hovered; }

    void mouseEnter (const juce::MouseEvent&) override { setHovered (true); }
    void mouseExit (const juce::MouseEvent&) override { setHovered (false); }

protected:
    bool hovered = false;

private:
    Item hoverableItem;
    Subject* hoverSubject;
    std::optional<Core::Sequencer::ScopedObserver<SyncedHoverable, Subject>> registration;
};

} // namespace Quorel::UI::Utility
