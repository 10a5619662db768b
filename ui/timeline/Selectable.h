#pragma once

#include "ui/timeline/SelectionManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Utility
{

/** A component whose selected look is its property "selected", and whose mouse presses become
    selection requests through its SelectionManager. */
class Selectable : public virtual juce::Component
{
public:
    Selectable (bool nested, bool deselectOnClick, bool leftButtonOnly);
    ~Selectable() override;

    static constexpr const char* propertyName = "selected";

    bool isSelected() const;
    /** Sets the property only; the component repaints in its own callbacks. */
    void setSelected (bool selected);

    /** The user asked for this selected state. */
    virtual void selectionRequested (bool) {}

    /** The mouse listener that turns presses into requests. */
    SelectionManager& getSelectionManager() noexcept { return manager; }

private:
    SelectionManager manager;
};

} // namespace Quorel::UI::Utility
