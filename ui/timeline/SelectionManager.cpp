/*
 * Changes the owner's selected state on press and release. Two flags carry knowledge from a press
 * to its release: one marks an item that this very press selected, the other a right press on an
 * already selected item, so that the release undoes neither.
 */
#include "ui/timeline/SelectionManager.h"

#include "ui/timeline/Selectable.h"

namespace Quorel::UI::Utility
{

SelectionManager::SelectionManager (Selectable& ownerToUse, bool nested, bool deselect, bool leftOnly) :
    owner (ownerToUse), deselectOnClick (deselect), leftButtonOnly (leftOnly)
{
    static_cast<juce::Component&> (owner).addMouseListener (this, nested);
}

SelectionManager::~SelectionManager() { static_cast<juce::Component&> (owner).removeMouseListener (this); }

bool SelectionManager::isPureLeftPress (const juce::MouseEvent& e)
{
    return e.mods.isLeftButtonDown() && !e.mods.isRightButtonDown() && !e.mods.isMiddleButtonDown();
}

void SelectionManager::mouseDown (const juce::MouseEvent& e)
{
    if (juce::ModifierKeys::currentModifiers.isRightButtonDown() && owner.isSelected())
    {
        ignoreNextMouseUp = true;
        return;
    }

    if ((leftButtonOnly && !isPureLeftPress (e)) || owner.isSelected())
        return;

    // The look is set before the request goes out, so that an override of selectionRequested has
    // the last word and can set it back when it refuses.
    owner.setSelected (true);
    owner.selectionRequested (true);
    selectedByThisPress = true;
}

void SelectionManager::mouseUp (const juce::MouseEvent& e)
{
    if (std::exchange (ignoreNextMouseUp, false))
        return;

    if (leftButtonOnly && !isPureLeftPress (e))
        return;

    if (deselectOnClick && owner.isSelected() && !selectedByThisPress && !e.mouseWasDraggedSinceMouseDown())
    {
        owner.setSelected (false);
        owner.selectionRequested (false);
    }

    selectedByThisPress = false;
}

} // namespace Quorel::UI::Utility
