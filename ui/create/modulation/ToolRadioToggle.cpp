/*
 * Paints a toggle button as one of two images picked by its toggle state; hover and press are
 * ignored, so image and opacity follow that state alone.
 */
#include "ui/create/modulation/ToolRadioToggle.h"

#include "ui/style/Artwork.h"

namespace Quorel::UI::Components
{

ToolRadioToggle::ToolRadioToggle() : juce::ToggleButton (juce::String()) {}

void ToolRadioToggle::paintButton (juce::Graphics& g, bool, bool)
{
    const auto image = getToggleState() ? Style::Artwork::radioSelected() : Style::Artwork::radioUnselected();
    g.setOpacity (getToggleState() ? 0.9f : 0.45f);
    g.drawImage (image, getLocalBounds().toFloat(), juce::RectanglePlacement::centred);
}

} // namespace Quorel::UI::Components
