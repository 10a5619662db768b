#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Quorel::UI::Components
{

/** The favourite heart: filled while on, outlined while off, brighter under the mouse. */
class FavouritesToggle : public juce::ToggleButton
{
public:
    FavouritesToggle();

    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

    /** The heart's colour for the toggle state and whether the mouse is over it. */
    static juce::Colour getHeartColour (bool isOn, bool isHovered);

private:
    std::unique_ptr<juce::Drawable> hearts[2];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FavouritesToggle)
};

} // namespace Quorel::UI::Components
