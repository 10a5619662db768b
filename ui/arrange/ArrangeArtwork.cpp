#include "ui/arrange/ArrangeArtwork.h"

#include "ui/style/Artwork.h"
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
        // Drawn once per look: the pages that show these icons are built again at every restore. A
        // glyph is one character; the inset joins the state, the size is part of the id.
        jassert (glyph.length() == 1);
        const Artwork::Picture picture {Artwork::ImageSet::arrangeGlyph, (int) glyph[0],
                                        (on ? 1 : 0) + 2 * juce::roundToInt (inset)};

        (on ? images.onImage : images.offImage) = Artwork::cachedImage (
            picture, width * 2, height * 2,
            [&] (juce::Graphics& g)
            {
                const auto area = juce::Rectangle<float> ((float) width * 2.0f, (float) height * 2.0f).reduced (inset);
                g.setColour (on ? Colours::accent : juce::Colours::white.withAlpha (0.25f));

                if (on)
                    g.fillRoundedRectangle (area, inset);
                else
                    g.drawRoundedRectangle (area, inset, 2.0f);

                g.setColour (on ? juce::Colours::black.withAlpha (0.85f) : juce::Colours::white.withAlpha (0.7f));
                g.setFont (getInterMediumTypeface().withHeight (area.getHeight() * 0.55f));
                g.drawText (glyph, area, juce::Justification::centred, false);
            });
    }

    return images;
}

} // namespace Quorel::UI::Style
