/*
 * Paints a plain panel with a name centred in a strip 80 high that starts at the top offset, so an
 * offset of 52 puts the name between 52 and 132.
 */
#include "ui/create/PlaceholderSection.h"

#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Layout
{

PlaceholderSection::PlaceholderSection (const juce::String& name) : sectionName (name) {}

void PlaceholderSection::setTopOffset (int offset)
{
    topOffset = offset;
    repaint();
}

void PlaceholderSection::paint (juce::Graphics& g)
{
    g.fillAll (Style::Colours::panelBackground);
    g.setColour (Style::Colours::whiteAt (0.2f));
    g.setFont (Style::getInterMediumTypeface().withPointHeight (15.0f));
    g.drawText (sectionName, getLocalBounds().withTrimmedTop (topOffset).removeFromTop (80),
                juce::Justification::centred, true);
}

} // namespace Quorel::UI::Layout
