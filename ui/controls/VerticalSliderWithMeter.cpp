/*
 * Paints only an image as the fader's thumb, with no track or value line, and sets a larger thumb
 * radius that the inherited slider layout picks up.
 */
#include "ui/controls/VerticalSliderWithMeter.h"

#include "ui/style/Artwork.h"

namespace Quorel::UI::Components
{

void VerticalSliderWithMeter::VerticalSliderWithMeterLnf::drawLinearSlider (juce::Graphics& g, int x, int, int width,
                                                                            int, float sliderPos, float, float,
                                                                            juce::Slider::SliderStyle,
                                                                            juce::Slider& slider)
{
    // Fetched on the first paint and kept for later ones.
    if (!thumb.isValid())
        thumb = Style::Artwork::faderThumb();

    const float r = (float) getSliderThumbRadius (slider);
    // A 24 pixel square centred on sliderPos; fillDestination stretches the image to it, whatever
    // the image's own size.
    g.drawImage (thumb, {(float) x + (float) width / 2.0f - r, sliderPos - r, 2.0f * r, 2.0f * r},
                 juce::RectanglePlacement::fillDestination);
}

int VerticalSliderWithMeter::VerticalSliderWithMeterLnf::getSliderThumbRadius (juce::Slider&) { return 12; }

VerticalSliderWithMeter::VerticalSliderWithMeter (std::shared_ptr<IAttachment> attachmentToUse,
                                                  const juce::String& name) :
    SliderWithMeter (name, true, -60.0f, 6.0f)
{
    bind (std::move (attachmentToUse));
    setLookAndFeel (&lookAndFeel);
    valueChanged();
}

// Detached here because the lookAndFeel member is destroyed ahead of the base classes.
VerticalSliderWithMeter::~VerticalSliderWithMeter() { setLookAndFeel (nullptr); }

} // namespace Quorel::UI::Components
