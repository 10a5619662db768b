#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Utility
{
class Selectable;

/** Turns presses on its owner into selection requests: a press selects, a click released on an
    item it did not just select deselects it (with deselectOnClick), and a right-click on a
    selected item keeps the selection for its context menu. Listens to the owner's mouse events,
    after the owner's own handlers. */
class SelectionManager : public juce::MouseListener
{
public:
    SelectionManager (Selectable& owner, bool nested, bool deselectOnClick, bool leftButtonOnly);
    ~SelectionManager() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    static bool isPureLeftPress (const juce::MouseEvent&);

    Selectable& owner;
    bool deselectOnClick;
    bool leftButtonOnly;
    bool selectedByThisPress = false;
    bool ignoreNextMouseUp = false;
};

} // namespace Quorel::UI::Utility
