#include "ui/arrange/ArrangeArtwork.h"

#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Style
{

Components::IconImages ArrangeArtwork::glyphIcon (int width, int height, const juce::String& glyph, float inset)
{
    Components::IconImages images;
    images.width = width;
    images.height = height;

    for (const bool on : {false, true})
    {
        juce::Image image (juce::Image::ARGB, width * 2, height * 2, true);
        juce::Graphics g (image);
        const auto area = image.getBounds().toFloat().reduced (inset);
        g.setColour (on ? Colours::accent : juce::Colours::white.withAlpha (0.25f));

        if (on)
            g.fillRoundedRectangle (area, inset);
        else
            g.drawRoundedRectangle (area, inset, 2.0f);

        g.setColour (on ? juce::Colours::black.withAlpha (0.85f) : juce::Colours::white.withAlpha (0.7f));
        g.setFont (getInterMediumTypeface().withHeight (area.getHeight() * 0.55f));
        g.drawText (glyph, area, juce::Justification::centred, false);
        (on ? images.onImage : images.offImage) = image;
    }

    return images;
}

} // namespace Quorel::UI::Style
