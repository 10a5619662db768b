/*
 * A rounded value box with an arrow button at each end. Both arrows go through step, which calls
 * the owner's callback for that direction or, without one, moves the value by one within its
 * range. The public constructors that take a parameter or an attachment delegate to the default
 * one first, so the buttons are ready before bind connects the value.
 */
#include "ui/controls/ArrowComboComponent.h"

#include "ui/style/Artwork.h"
#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Components
{
namespace Colours = Style::Colours;

namespace
{
juce::Image withOpacity (const juce::Image& image, float opacity)
{
    // Copies of a juce::Image share their pixels, so fading the image in place would also fade the
    // artwork it came from.
    auto copy = image.createCopy();
    copy.multiplyAllAlphas (opacity);
    return copy;
}

IconImages arrowImages (const juce::Image& chevron)
{
    return {11, 7, withOpacity (chevron, 0.9f), withOpacity (chevron, 0.45f)};
}
} // namespace

ArrowComboComponent::ArrowComboComponent() :
    previousButton (arrowImages (Style::Artwork::arrowLeft())), nextButton (arrowImages (Style::Artwork::arrowRight()))
{
    addAndMakeVisible (previousButton);
    addAndMakeVisible (nextButton);
    previousButton.onClick = [this] { step (-1); };
    nextButton.onClick = [this] { step (1); };
}

ArrowComboComponent::ArrowComboComponent (Core::Parameters::ParameterManager& manager,
                                          const juce::String& parameterId) :
    ArrowComboComponent()
{
    // An empty id leaves the control unbound; it still steps through its own range.
    if (parameterId.isNotEmpty())
        bind (std::make_shared<ParameterManagerAttachment> (manager, parameterId));
}

ArrowComboComponent::ArrowComboComponent (std::shared_ptr<IAttachment> attachmentToUse) : ArrowComboComponent()
{
    bind (std::move (attachmentToUse));
}

ArrowComboComponent::~ArrowComboComponent() = default;

void ArrowComboComponent::bind (std::shared_ptr<IAttachment> attachmentToUse)
{
    attachment = std::move (attachmentToUse);

    if (attachment != nullptr)
        sliderAttachment = std::make_shared<SliderAttachment> (attachment, *this);
}

void ArrowComboComponent::step (int direction)
{
    if (!isEnabled())
        return;

    // A callback replaces the step, and each direction is decided on its own: with only onNext
    // set, the left arrow still changes the value. At the minimum or maximum the clamp keeps the
    // value where it is.
    if (direction < 0 && onPrevious)
        onPrevious();
    else if (direction > 0 && onNext)
        onNext();
    else if (direction < 0)
        setValue (juce::jmax (getValue() - 1.0, getMinimum()), juce::sendNotificationAsync);
    else
        setValue (juce::jmin (getValue() + 1.0, getMaximum()), juce::sendNotificationAsync);
}

void ArrowComboComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    // A callback takes the place of the reset to the parameter's default. With neither a callback
    // nor an attachment, a double click does nothing.
    if (onDoubleClick)
        onDoubleClick();
    else if (attachment != nullptr)
        setValue (attachment->getParamData().defaultValue, juce::sendNotification);
}

void ArrowComboComponent::resized()
{
    const auto bounds = getLocalBounds();
    // The left arrow claims its space first and the right one gets what remains, so they never
    // overlap. A width of 100 puts them at 4 to 28 and 72 to 96; a width of 40 leaves the right
    // one only 28 to 36.
    const int a = juce::jmin (bounds.getWidth(), 28);
    const int b = juce::jmin (bounds.getWidth() - a, 28);
    previousButton.setBounds (bounds.getX() + 4, bounds.getY(), juce::jmax (a - 4, 0), bounds.getHeight());
    nextButton.setBounds (bounds.getRight() - b, bounds.getY(), juce::jmax (b - 4, 0), bounds.getHeight());
}

void ArrowComboComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (Colours::outline);
    // The half-pixel inset keeps the one-pixel line wholly inside the bounds, and a radius of half
    // the height makes the ends round.
    g.drawRoundedRectangle (bounds.getX() + 0.5f, bounds.getY() + 0.5f, juce::jmax (bounds.getWidth() - 1.0f, 0.0f),
                            juce::jmax (bounds.getHeight() - 1.0f, 0.0f), bounds.getHeight() / 2.0f, 1.0f);

    g.setColour (juce::Colours::white);
    g.setFont (Style::getInterMediumTypeface().withPointHeight (12.0f));
    // The number is drawn straight from the value, so a text conversion set on the slider has no
    // effect here.
    g.drawText (juce::String (getValue()), bounds, juce::Justification::centred, true);
}

} // namespace Quorel::UI::Components
