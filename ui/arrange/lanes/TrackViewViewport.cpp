/*
 * Passes selected mouse input on to an owner component, translated into the owner's coordinates,
 * and scrolls with the wheel events that it keeps.
 */
#include "ui/arrange/lanes/TrackViewViewport.h"

#include "ui/arrange/scenes/SceneHeaderList.h"

namespace Quorel::UI::Layout
{

TrackViewViewport::TrackViewViewport (bool allowVertical, bool allowHorizontal, const juce::String& name,
                                      juce::Component* ownerToUse) :
    ViewportWithScrollbar (allowVertical, allowHorizontal, name),
    owner (ownerToUse)
{
}

void TrackViewViewport::mouseMove (const juce::MouseEvent& event)
{
    // The type of the viewed component decides: moves are passed on only when this viewport shows
    // a SceneHeaderList.
    if (owner != nullptr && dynamic_cast<SceneHeaderList*> (getViewedComponent()) != nullptr)
        owner->mouseMove (event.getEventRelativeTo (owner));
}

void TrackViewViewport::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // Shift keeps the wheel event here for scrolling, as does a missing owner.
    if (forwardWheelToOwner && owner != nullptr && !event.mods.isShiftDown())
    {
        owner->mouseWheelMove (event.getEventRelativeTo (owner), wheel);
        return;
    }

    ViewportWithScrollbar::mouseWheelMove (event, wheel);
}

void TrackViewViewport::mouseMagnify (const juce::MouseEvent& event, float scaleFactor)
{
    if (owner != nullptr)
        owner->mouseMagnify (event.getEventRelativeTo (owner), scaleFactor);
}

} // namespace Quorel::UI::Layout
