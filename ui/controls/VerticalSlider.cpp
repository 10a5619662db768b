/*
 * Draws a thin vertical fader and keeps its text in step with its value. getSliderLayout shortens
 * the thumb's travel by one radius at each end, drawLinearSlider paints the track, value line and
 * ring thumb within it, and resized uses the same travel as the drag distance.
 */
#include "ui/controls/VerticalSlider.h"

#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Components
{
namespace Colours = Style::Colours;

void VerticalSlider::VerticalSliderLnf::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                                          float sliderPos, float, float, juce::Slider::SliderStyle,
                                                          juce::Slider& slider)
{
    const float fx = (float) x, fy = (float) y, w = (float) width, h = (float) height;
    // Centres the 3 pixel track: with x 0 and width 20 it runs from 8.5 to 11.5.
    const float trackX = fx + (w - 3.0f) / 2.0f;

    g.setColour (Colours::blackAt (0.4f));
    g.fillRoundedRectangle (trackX, fy, 3.0f, h, 1.5f);
    g.setColour (Colours::whiteAt (0.2f));
    g.fillRoundedRectangle (trackX + 0.5f, fy + 0.5f, 2.0f, juce::jmax (h - 1.0f, 0.0f), 1.5f);

    const float cx = fx + w / 2.0f;
    juce::Path value;
    value.startNewSubPath (cx, fy + 0.5f + juce::jmax (h - 1.0f, 0.0f));
    value.lineTo (cx, sliderPos);
    g.setColour (Colours::valueText);
    g.strokePath (value, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // A radius of 8 gives a 13 pixel shadow, a 12 pixel disc over it and a 6 pixel centre. The
    // jmax calls keep a small radius from giving negative sizes.
    const float r = (float) getSliderThumbRadius (slider);
    const float d = 2.0f * r, left = cx - r, top = sliderPos - r;
    g.setColour (Colours::blackAt (0.25f));
    g.fillEllipse (left + 1.5f, top + 1.5f, juce::jmax (d - 3.0f, 0.0f), juce::jmax (d - 3.0f, 0.0f));
    g.setColour (Colours::valueText);
    g.fillEllipse (left + 2.0f, top + 2.0f, juce::jmax (d - 4.0f, 0.0f), juce::jmax (d - 4.0f, 0.0f));
    const juce::Rectangle<float> centre (left + 5.0f, top + 5.0f, juce::jmax (d - 10.0f, 0.0f),
                                         juce::jmax (d - 10.0f, 0.0f));
    g.setColour (Colours::controlBackground);
    g.fillEllipse (centre);
    g.setColour (Colours::blackAt (0.15f));
    g.drawEllipse (centre, 1.0f);
}

int VerticalSlider::VerticalSliderLnf::getSliderThumbRadius (juce::Slider&) { return 8; }

juce::Slider::SliderLayout VerticalSlider::VerticalSliderLnf::getSliderLayout (juce::Slider& slider)
{
    // Asks the slider's current look-and-feel, so an overridden radius gets a matching travel. At
    // radius 8, a slider 100 pixels high has 84 pixels of travel, starting at y 8.
    const int r = slider.getLookAndFeel().getSliderThumbRadius (slider);
    const auto bounds = slider.getLocalBounds();
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = {bounds.getX(), bounds.getY() + r, bounds.getWidth(),
                           juce::jmax (0, bounds.getHeight() - 2 * r)};
    return layout;
}

VerticalSlider::VerticalSlider (std::shared_ptr<IAttachment> attachmentToUse, const juce::String& name) :
    LabelledSlider (name)
{
    setName (name);
    setSliderStyle (LinearVertical);
    setTextBoxStyle (NoTextBox, false, 0, 0);
    bind (std::move (attachmentToUse));
    setSliderSnapsToMousePosition (false);
    setLookAndFeel (&lookAndFeel);
    valueChanged();
}

// The look-and-feel is a member and is destroyed before the Slider base, so the slider must let go
// of it first.
VerticalSlider::~VerticalSlider() { setLookAndFeel (nullptr); }

void VerticalSlider::resized()
{
    juce::Slider::resized();
    // With 84 pixels of travel the two drag distances are 84 and 252.
    const int height = lookAndFeel.getSliderLayout (*this).sliderBounds.getHeight();
    setDragSensitivities (height, 3 * height);
}

void VerticalSlider::valueChanged()
{
    if (auto* bound = getAttachment())
    {
        // When faderValueText gives nothing, the label keeps its previous text.
        if (auto text = faderValueText (bound->getParamData(), getValue()))
            setValueText (*text);
    }
    else
    {
        setValueText (juce::String (getValue(), 1));
    }
}

} // namespace Quorel::UI::Components
