#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Utility
{

/** A component placed at fractional bounds: its integer box is one pixel larger on every side, so
    antialiased edges at the fractional position are not clipped. Paint on getFloatLocalBounds. */
class FloatBoundsComponent : public virtual juce::Component
{
public:
    void setFloatBounds (juce::Rectangle<float> bounds);
    /** The rectangle last given to setFloatBounds, in the parent's coordinates. */
    juce::Rectangle<float> getFloatBounds() const;
    /** The same rectangle in this component's coordinates. */
    juce::Rectangle<float> getFloatLocalBounds() const;

private:
    float dx = 0.0f, dy = 0.0f, dw = 0.0f, dh = 0.0f;
};

} // namespace Quorel::UI::Utility
