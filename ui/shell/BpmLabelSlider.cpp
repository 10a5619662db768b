/*
 * Turns vertical mouse drags into tempo values and draws the current value as plain text. Each
 * press picks a step and a drag distance from the half it lands in, and both last until the button
 * is released. A change of Ctrl during the drag restarts the base class's gesture with a new
 * distance.
 */
#include "ui/shell/BpmLabelSlider.h"

#include "ui/style/Fonts.h"
#include "ui/style/TooltipTexts.h"

namespace Quorel::UI::Components
{

BpmLabelSlider::BpmLabelSlider (Core::Parameters::ParameterManager& manager, const juce::String& id) :
    juce::Slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox), parameterManager (manager), paramId (id)
{
    // With an empty id no attachment is made, and the slider then keeps its value to itself.
    if (paramId.isNotEmpty())
        attachment = std::make_shared<SliderAttachment> (parameterManager, paramId, *this);

    // The application factory is set only inside the standalone application.
    if (juce::JUCEApplicationBase::createInstance == nullptr)
        setInterceptsMouseClicks (false, false);

    setMouseDragSensitivity (normalSensitivity);
    setVelocityBasedMode (false);
    setVelocityModeParameters (1.0, 1, 0.0, false, juce::ModifierKeys::ctrlAltCommandModifiers);
    setTooltip (Style::Tooltips::Header::tempo);
}

BpmLabelSlider::~BpmLabelSlider() = default;

void BpmLabelSlider::applySensitivity (bool ctrlDown)
{
    // The result is the drag distance in pixels for the full range: 3000 on the left, 12000 on the
    // right, 36000 on the right with Ctrl.
    setMouseDragSensitivity ((ctrlDown ? ctrlSensitivity : normalSensitivity) * (fineMode ? fineFactor : 1));
}

void BpmLabelSlider::mouseDown (const juce::MouseEvent& e)
{
    const bool leftHalf = e.position.x < (float) getWidth() / 2.0f;
    setRange (getMinimum(), getMaximum(), leftHalf ? 1.0 : 0.1);
    fineMode = !leftHalf;
    ctrlWasDown = e.mods.isCtrlDown();
    applySensitivity (ctrlWasDown);
    juce::Slider::mouseDown (e);
}

void BpmLabelSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isCtrlDown() != ctrlWasDown)
    {
        // A new drag from here, so the value does not jump to the new sensitivity's position.
        juce::Slider::mouseUp (e);
        // The base mouseUp was called directly, so fineMode survives and the half chosen at the
        // press still counts.
        ctrlWasDown = e.mods.isCtrlDown();
        applySensitivity (ctrlWasDown);
        juce::Slider::mouseDown (e);
    }

    juce::Slider::mouseDrag (e);
}

void BpmLabelSlider::mouseUp (const juce::MouseEvent& e)
{
    fineMode = false;
    juce::Slider::mouseUp (e);
}

void BpmLabelSlider::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white.withAlpha (0.45f));
    g.setFont (Style::getInterMediumTypeface().withPointHeight (15.0f));
    g.drawText (getTextFromValue (getValue()), getLocalBounds(), juce::Justification::centred, true);
}

} // namespace Quorel::UI::Components
