/*
 * Paints two slider values as one text and passes a mouse gesture on to the slider whose half was
 * pressed. The sliders are added without being shown, so the component itself receives the mouse
 * and converts the events to the slider's coordinates. A slider's change of value comes back
 * through the listener and repaints the text.
 */
#include "ui/shell/TimeSigDoubleSlider.h"

#include "ui/style/Fonts.h"
#include "ui/style/TooltipTexts.h"

namespace Quorel::UI::Components
{

TimeSigDoubleSlider::TimeSigDoubleSlider (Core::Parameters::ParameterManager& manager, const juce::String& numerator,
                                          const juce::String& denominator) :
    parameterManager (manager),
    numeratorId (numerator), denominatorId (denominator)
{
    addChildComponent (numeratorSlider);
    addChildComponent (denominatorSlider);

    // Both ids are needed: if either is empty, neither slider is bound to a parameter.
    if (numeratorId.isNotEmpty() && denominatorId.isNotEmpty())
    {
        numeratorAttachment = std::make_shared<SliderAttachment> (parameterManager, numeratorId, numeratorSlider);
        denominatorAttachment = std::make_shared<SliderAttachment> (parameterManager, denominatorId, denominatorSlider);
    }

    numeratorSlider.addListener (this);
    denominatorSlider.addListener (this);

    // With no application factory set, as in a plug-in loaded by a host, mouse input passes
    // through the component and the values cannot be dragged.
    if (juce::JUCEApplicationBase::createInstance == nullptr)
        setInterceptsMouseClicks (false, false);

    setTooltip (Style::Tooltips::Header::timeSignature);
}

TimeSigDoubleSlider::~TimeSigDoubleSlider()
{
    numeratorSlider.removeListener (this);
    denominatorSlider.removeListener (this);
}

juce::String TimeSigDoubleSlider::getDisplayText()
{
    // The denominator goes through the slider's own text conversion, so its value may differ from
    // the figure shown.
    return juce::String ((int) numeratorSlider.getValue()) + "/"
           + denominatorSlider.getTextFromValue ((double) (int) denominatorSlider.getValue());
}

void TimeSigDoubleSlider::resized()
{
    const auto bounds = getLocalBounds();
    // The numerator gets the odd pixel: a width of 61 is split into 31 and 30.
    const int numeratorWidth = juce::jmax (0, bounds.getWidth() - bounds.getWidth() / 2);
    numeratorSlider.setBounds (bounds.getX(), bounds.getY(), numeratorWidth, bounds.getHeight());
    denominatorSlider.setBounds (bounds.getX() + numeratorWidth, bounds.getY(),
                                 juce::jmax (0, bounds.getWidth() - numeratorWidth), bounds.getHeight());
}

void TimeSigDoubleSlider::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white.withAlpha (0.45f));
    g.setFont (Style::getInterMediumTypeface().withPointHeight (15.0f));
    g.drawText (getDisplayText(), getLocalBounds(), juce::Justification::centred, true);
}

void TimeSigDoubleSlider::mouseDown (const juce::MouseEvent& e)
{
    const float width = (float) getWidth();
    // The choice holds for the whole gesture, so a drag that crosses the middle stays with the
    // slider it began on.
    numeratorActive = e.position.x < width - width * 0.5f;
    activeSlider().mouseDown (e.getEventRelativeTo (&activeSlider()));
}

void TimeSigDoubleSlider::mouseDrag (const juce::MouseEvent& e)
{
    activeSlider().mouseDrag (e.getEventRelativeTo (&activeSlider()));
}

void TimeSigDoubleSlider::mouseUp (const juce::MouseEvent& e)
{
    activeSlider().mouseUp (e.getEventRelativeTo (&activeSlider()));
    // Reset after the slider has had its mouse-up; any earlier, activeSlider would already give
    // the denominator.
    numeratorActive = false;
}

} // namespace Quorel::UI::Components
