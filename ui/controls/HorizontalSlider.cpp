/*
 * Draws a linear fader as a groove, a value track and a ring thumb, and ties the drag rate to its
 * drawn length. The look and feel insets the slider area by the thumb radius, juce::Slider turns
 * the value into a position inside that area, and drawLinearSlider paints from that position. Both
 * constructors set the style before any binding and then call valueChanged themselves, so the
 * label has its text before the first change.
 */
#include "ui/controls/HorizontalSlider.h"

#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Components
{
namespace Colours = Style::Colours;

// On an unskewed range from -12 to 12, x = 7 and width = 186 give 7 + 186 * 0.5 = 100; a range
// from 0 to 12 starts at 7.
float HorizontalSlider::HorizontalSliderLnf::trackStart (juce::Slider& slider, float x, float width)
{
    if (slider.getMinimum() == -slider.getMaximum() && slider.getMaximum() > 0.0)
        return x + width * (float) slider.valueToProportionOfLength (0.0);

    return x;
}

void HorizontalSlider::HorizontalSliderLnf::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                                              float sliderPos, float, float, juce::Slider::SliderStyle,
                                                              juce::Slider& slider)
{
    const float fx = (float) x, fy = (float) y, w = (float) width, h = (float) height;
    const float cy = fy + h / 2.0f;

    g.setColour (Colours::blackAt (1.0f));
    g.fillRoundedRectangle (fx, fy + (h - 2.0f) / 2.0f, w, 2.0f, 1.0f);

    juce::Path value;
    value.startNewSubPath (trackStart (slider, fx, w), cy);
    value.lineTo (sliderPos, cy);
    g.setColour (slider.findColour (juce::Slider::trackColourId));
    g.strokePath (value, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Radius 7 gives a disc of 14 with one of 10 inside it, which leaves a ring 2 pixels wide.
    const float r = (float) getSliderThumbRadius (slider), d = 2.0f * r;
    g.setColour (Colours::textPrimary);
    g.fillEllipse (sliderPos - r, cy - r, d, d);
    g.setColour (Colours::windowBackground);
    g.fillEllipse (sliderPos - r + 2.0f, cy - r + 2.0f, juce::jmax (0.0f, d - 4.0f), juce::jmax (0.0f, d - 4.0f));
}

int HorizontalSlider::HorizontalSliderLnf::getSliderThumbRadius (juce::Slider&) { return 7; }

juce::Slider::SliderLayout HorizontalSlider::HorizontalSliderLnf::getSliderLayout (juce::Slider& slider)
{
    // Asking the slider's current look and feel lets a subclass with a larger thumb get a larger
    // inset.
    const int r = slider.getLookAndFeel().getSliderThumbRadius (slider);
    const auto bounds = slider.getLocalBounds();
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = {bounds.getX() + r, bounds.getY(), juce::jmax (0, bounds.getWidth() - 2 * r),
                           bounds.getHeight()};
    return layout;
}

HorizontalSlider::HorizontalSlider (Plugin::PluginAudioProcessor& processorToUse, const juce::String& name) :
    LabelledSlider (name), processor (processorToUse)
{
    setUp();
    valueChanged();
}

HorizontalSlider::HorizontalSlider (Plugin::PluginAudioProcessor& processorToUse,
                                    std::shared_ptr<IAttachment> attachmentToUse) :
    LabelledSlider (attachmentToUse != nullptr ? attachmentToUse->getParamData().label : juce::String()),
    processor (processorToUse)
{
    setUp();
    bind (std::move (attachmentToUse));
    valueChanged();
}

void HorizontalSlider::setUp()
{
    setSliderStyle (LinearHorizontal);
    setTextBoxStyle (NoTextBox, false, 0, 0);
    setSliderSnapsToMousePosition (false);
    setColour (trackColourId, Colours::whiteAt (0.4f));
    setLookAndFeel (&lookAndFeel);
}

// The look and feel is a member and is destroyed before the juce::Slider base, which must not keep
// pointing at it.
HorizontalSlider::~HorizontalSlider() { setLookAndFeel (nullptr); }

void HorizontalSlider::resized()
{
    juce::Slider::resized();
    // A component 200 wide leaves 186 for the track, so 186 pixels of drag cover the range, or 558
    // with Shift.
    const int width = lookAndFeel.getSliderLayout (*this).sliderBounds.getWidth();
    setDragSensitivities (width, 3 * width);
}

void HorizontalSlider::valueChanged() { setValueText (juce::String (getValue(), 1)); }

} // namespace Quorel::UI::Components
