/*
 * Draws the slot backgrounds of a colour row and turns hover scrollbars on once the clips
 * outnumber the slots.
 */
#include "ui/create/colours/ColoursTrackViewComponent.h"

#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Components
{

void ColoursTrackViewComponent::paint (juce::Graphics& g)
{
    const auto step = ticksToX (getTicksPerStep());
    g.setColour (Style::Colours::whiteAt (0.05f));

    // Stops at the right edge; std::max keeps a step under two pixels from giving a negative
    // width.
    for (int k = 0; k < numSlots && (float) k * step < (float) getWidth(); ++k)
        g.fillRoundedRectangle ((float) k * step + 1.0f, 1.0f, std::max (step - 2.0f, 0.0f), 50.0f, 4.0f);
}

void ColoursTrackViewComponent::onClipAttached (Core::Sequencer::Track& attachedTo, unsigned int)
{
    setShowScrollbarsOnHover (attachedTo.getClipUids().size() > (size_t) numSlots);
}

} // namespace Quorel::UI::Components
