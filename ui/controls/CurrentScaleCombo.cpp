/*
 * Shows the name of the scale the browse state holds as selected, and sets the main tab parameter
 * to 0 on a click. The text is taken once in the constructor and afterwards from
 * selectedScaleChanged, both times through nameOf, so a missing scale and a nameless one read the
 * same. The pill and the label only display: mouse events go to the component itself, which draws
 * the magnifier over them.
 */
#include "ui/controls/CurrentScaleCombo.h"

#include "ui/style/Artwork.h"
#include "ui/style/Fonts.h"

namespace Quorel::UI::Components
{

CurrentScaleCombo::CurrentScaleCombo (Plugin::PluginAudioProcessor& processorToUse) :
    processor (processorToUse),
    browse (processorToUse.getBrowse()), magnifiers {Style::Artwork::scaleComboMagnifier(),
                                                     Style::Artwork::scaleComboMagnifierHovered()}
{
    background.setImage (Style::Artwork::scaleComboPill(), juce::RectanglePlacement::stretchToFit);

    for (auto* child : std::initializer_list<juce::Component*> {&background, &label})
    {
        addAndMakeVisible (child);
        child->setInterceptsMouseClicks (false, false);
    }

    // The hover image is chosen while painting, so the pointer entering or leaving has to cause a
    // repaint.
    setRepaintsOnMouseActivity (true);

    label.setJustificationType (juce::Justification::centredLeft);
    label.setFont (Style::getInterMediumTypeface().withPointHeight (12.0f));
    label.setColour (juce::Label::textColourId, juce::Colour (0xff7cb4ff));
    label.setMinimumHorizontalScale (1.0f);
    label.setText (nameOf (browse.getSelectedScale()), juce::dontSendNotification);

    browse.addListener (this);
}

CurrentScaleCombo::~CurrentScaleCombo() { browse.removeListener (this); }

juce::String CurrentScaleCombo::nameOf (const State::Browse::ScalePtr& scale)
{
    const auto name = scale != nullptr ? scale->getName() : juce::String();
    return name.isNotEmpty() ? name : juce::String (noScaleText);
}

void CurrentScaleCombo::setOption (bool shouldShowSearchIcon)
{
    showSearchIcon = shouldShowSearchIcon;
    repaint();
}

void CurrentScaleCombo::resized()
{
    const auto bounds = getLocalBounds();
    background.setBounds (bounds);
    // At a width of 200 the label gets 176; jmax keeps a component smaller than the margins from
    // giving a negative size.
    label.setBounds (bounds.getX() + 12, bounds.getY() + 5, juce::jmax (0, bounds.getWidth() - 24),
                     juce::jmax (0, bounds.getHeight() - 12));
}

void CurrentScaleCombo::paintOverChildren (juce::Graphics& g)
{
    if (showSearchIcon)
        g.drawImage (magnifiers[isMouseOver (true) ? 1 : 0], {152.0f, 2.0f, 24.0f, 27.0f},
                     juce::RectanglePlacement::fillDestination);
}

void CurrentScaleCombo::mouseDown (const juce::MouseEvent&)
{
    auto& parameters = processor.getParameterManager();
    const juce::String id (Plugin::ParameterIds::mainTabs);

    // Nothing is written when the tab is already 0.
    if (Core::Parameters::ParameterManager::toInt (parameters.getValue (id)) != 0)
        parameters.setValue (id, 0.0f, true);
}

void CurrentScaleCombo::selectedScaleChanged (State::Browse::ScalePtr scale)
{
    label.setText (nameOf (scale), juce::dontSendNotification);
}

} // namespace Quorel::UI::Components
