/*
 * Keeps the selected flag in the component's property set, where an unset flag reads as false, and
 * builds the manager that listens for presses.
 */
#include "ui/timeline/Selectable.h"

namespace Quorel::UI::Utility
{

Selectable::Selectable (bool nested, bool deselectOnClick, bool leftButtonOnly) :
    manager (*this, nested, deselectOnClick, leftButtonOnly)
{
}

Selectable::~Selectable() = default;

bool Selectable::isSelected() const { return (bool) getProperties().getWithDefault (propertyName, false); }

void Selectable::setSelected (bool selected) { getProperties().set (propertyName, selected); }

} // namespace Quorel::UI::Utility
