#pragma once

#include "ui/widgets/ViewportWithScrollbar.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Layout
{

/** A viewport of the arranger that can hand its mouse moves (over the scene row), its unshifted
    wheel events and its pinches to the arranger. Message thread. */
class TrackViewViewport : public Components::ViewportWithScrollbar
{
public:
    TrackViewViewport (bool allowVertical, bool allowHorizontal, const juce::String& name, juce::Component* owner);

    /** Unshifted wheel events go to the owner instead of scrolling. */
    void setForwardWheelToOwner (bool forward) noexcept { forwardWheelToOwner = forward; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMagnify (const juce::MouseEvent&, float scaleFactor) override;

private:
    juce::Component* owner;
    bool forwardWheelToOwner = false;
};

} // namespace Quorel::UI::Layout
