/*
 * Draws a knob and keeps its value text current. The constructor fixes the arc's origin in a
 * look-and-feel object owned by the knob, which also fetches the two images once. JUCE then calls
 * drawRotarySlider with the value as a position from 0 to 1 and the two end angles given to
 * setRotaryParameters. Value changes arrive at valueChanged, which words the number through the
 * bound parameter's record, or plainly when nothing is bound.
 */
#include "ui/controls/RotarySlider.h"

#include "ui/style/Artwork.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Components
{
namespace Colours = Style::Colours;

RotarySlider::RotarySliderLnf::RotarySliderLnf (int origin) :
    arcOrigin (origin), body (Style::Artwork::knobBody()), pointer (Style::Artwork::knobPointer())
{
}

// Both forms describe the same straight line: with 3.927 and 8.639 as ends, position 0.5 gives
// 6.283, straight up, either way. They differ in which end is free of rounding. The arcFromEnd
// form yields exactly a1 at position 1, so an arc starting there has no length, and the other
// yields exactly a0 at position 0.
float RotarySlider::RotarySliderLnf::valueAngle (int origin, float position, float a0, float a1)
{
    return origin == arcFromEnd ? a1 - (a1 - a0) * (1.0f - position) : a0 + (a1 - a0) * position;
}

float RotarySlider::RotarySliderLnf::originAngle (int origin, float a0, float a1)
{
    switch (origin)
    {
        case arcFromTop:
            // Angles run clockwise from twelve o'clock. A full turn is used for the top, not 0,
            // because it lies between startAngle and endAngle; from 0 the arc would take an extra
            // turn.
            return juce::MathConstants<float>::twoPi;
        case arcFromEnd:
            return a1;
        case arcFromStart:
        default:
            return a0;
    }
}

void RotarySlider::RotarySliderLnf::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                      float position, float a0, float a1, juce::Slider&)
{
    const float angle = valueAngle (arcOrigin, position, a0, a1);
    // The 1 pixel inset leaves room for half of the 2 pixel stroke: a width of 40 gives radius 19
    // and an outer edge at 20. Width alone sets the radius, so the area is expected to be square.
    const float radius = (float) juce::jmax (width - 2, 0) / 2.0f;
    const float cx = (float) x + 1.0f + radius;
    const float cy = (float) y + 1.0f + (float) juce::jmax (height - 2, 0) / 2.0f;
    const juce::PathStrokeType stroke (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    juce::Path background;
    background.addCentredArc (cx, cy, radius, radius, 0.0f, a0, a1, true);
    g.setColour (Colours::whiteAt (0.2f));
    g.strokePath (background, stroke);

    juce::Path value;
    // The arc may run either way: with the origin at the top, values below the middle sweep
    // anticlockwise from it.
    value.addCentredArc (cx, cy, radius, radius, 0.0f, originAngle (arcOrigin, a0, a1), angle, true);
    g.setColour (Colours::valueText);
    g.strokePath (value, stroke);

    const juce::Rectangle<float> inner ((float) x + 5.0f, (float) y + 5.0f, (float) juce::jmax (width - 10, 0),
                                        (float) juce::jmax (height - 10, 0));
    g.drawImage (body, inner, juce::RectanglePlacement::fillDestination);

    const float scale = inner.getWidth() / (float) body.getWidth();
    const auto centre = inner.getCentre();
    // The order matters. The image centre moves to the origin first, because scaling and rotation
    // act about that point, and the last step carries the result to the knob's centre. The body's
    // size is used for the pointer too, so both images need equal dimensions to line up.
    g.drawImageTransformed (
        pointer, juce::AffineTransform::translation (-(float) body.getWidth() / 2.0f, -(float) body.getHeight() / 2.0f)
                     .scaled (scale)
                     .rotated (angle)
                     .translated (centre.x, centre.y));
}

juce::Slider::SliderLayout RotarySlider::RotarySliderLnf::getSliderLayout (juce::Slider& slider)
{
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = slider.getLocalBounds();
    return layout;
}

RotarySlider::RotarySlider (std::shared_ptr<IAttachment> attachmentToUse, const juce::String& name, int arcOrigin) :
    LabelledSlider (name), lookAndFeel (arcOrigin)
{
    setName (name);
    setSliderStyle (RotaryHorizontalVerticalDrag);
    setTextBoxStyle (NoTextBox, false, 0, 0);
    bind (std::move (attachmentToUse));
    setSliderSnapsToMousePosition (false);
    setLookAndFeel (&lookAndFeel);
    setRotaryParameters (startAngle, endAngle, true);
    setBufferedToImage (true);
    setDragSensitivities (dragSensitivity, 3 * dragSensitivity);
    // JUCE reports changes, not the starting state, so the first text is set here by hand.
    valueChanged();
}

// The member lookAndFeel is destroyed before the slider base, so the base must let go of its
// pointer first.
RotarySlider::~RotarySlider() { setLookAndFeel (nullptr); }

void RotarySlider::valueChanged()
{
    const double value = getValue();

    if (auto* bound = getAttachment())
    {
        const auto& record = bound->getParamData();
        setValueText (record.type == ParamData::Type::Choice
                          ? record.intToText (Core::Parameters::ParameterManager::toInt (value), 100, record)
                          : record.valueToText ((float) value, 100, record));
    }
    else
    {
        setValueText (juce::String (value, 1));
    }
}

} // namespace Quorel::UI::Components
