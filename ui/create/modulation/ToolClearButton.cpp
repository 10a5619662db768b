/*
 * Draws a cross centred in the button, 3 pixels in from each edge, at opacity 0.9 under the mouse
 * and 0.45 otherwise.
 */
#include "ui/create/modulation/ToolClearButton.h"

#include "ui/style/Artwork.h"

namespace Quorel::UI::Components
{

ToolClearButton::ToolClearButton() : juce::Button ("Clear") { setRepaintsOnMouseActivity (true); }

void ToolClearButton::paintButton (juce::Graphics& g, bool isHighlighted, bool)
{
    g.setOpacity (isHighlighted ? 0.9f : 0.45f);
    g.drawImage (Style::Artwork::clearCross(), getLocalBounds().toFloat().reduced (3.0f),
                 juce::RectanglePlacement::centred);
}

} // namespace Quorel::UI::Components
