/*
 * Draws a slider as an image thumb alone, without groove or value track, so that what lies beneath
 * stays visible. The inherited getSliderLayout asks for the radius given here, which keeps the
 * thumb's centre 12 pixels from either end and the image inside the bounds.
 */
#include "ui/controls/HorizontalSliderWithMeter.h"

#include "ui/style/Artwork.h"

namespace Quorel::UI::Components
{

void HorizontalSliderWithMeter::HorizontalSliderWithMeterLnf::drawLinearSlider (juce::Graphics& g, int, int y, int,
                                                                                int height, float sliderPos, float,
                                                                                float, juce::Slider::SliderStyle,
                                                                                juce::Slider& slider)
{
    // The image is fetched at the first paint and kept for later ones.
    if (!thumb.isValid())
        thumb = Style::Artwork::faderThumb();

    const float r = (float) getSliderThumbRadius (slider);
    g.drawImage (thumb, {sliderPos - r, (float) y + (float) height / 2.0f - r, 2.0f * r, 2.0f * r},
                 juce::RectanglePlacement::fillDestination);
}

int HorizontalSliderWithMeter::HorizontalSliderWithMeterLnf::getSliderThumbRadius (juce::Slider&) { return 12; }

HorizontalSliderWithMeter::HorizontalSliderWithMeter (Core::Parameters::ParameterManager& manager,
                                                      const juce::String& parameterId, const juce::String& name,
                                                      float minDecibels, float maxDecibels) :
    SliderWithMeter (name, false, minDecibels, maxDecibels)
{
    // Without an id nothing is bound, but the look and feel and the value text are still set up.
    if (parameterId.isNotEmpty())
        bind (std::make_shared<ParameterManagerAttachment> (manager, parameterId));

    setLookAndFeel (&lookAndFeel);
    valueChanged();
}

// The slider lets go of the member look and feel before that member is destroyed.
HorizontalSliderWithMeter::~HorizontalSliderWithMeter() { setLookAndFeel (nullptr); }

} // namespace Quorel::UI::Components
