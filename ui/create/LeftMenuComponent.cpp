/*
 * Keeps a stack of off and on pictures in step with one choice parameter. A release inside an item
 * only writes the parameter; the shown index changes when updateSelection reads the value back,
 * and the next paint then swaps which picture of each pair is visible. The hit areas and the
 * pictures share the rectangles computed in resized, so what is drawn is also what responds.
 */
#include "ui/create/LeftMenuComponent.h"

namespace Quorel::UI::Components
{

LeftMenuComponent::LeftMenuComponent (Core::Parameters::ParameterManager& parametersToUse, const juce::String& id) :
    parameters (parametersToUse), parameterId (id)
{
    if (parameterId.isNotEmpty())
        parameters.addListener (parameterId, this);

    addAndMakeVisible (background);
    background.setImage (Style::CreateArtwork::leftMenuBackground(), juce::RectanglePlacement::yTop);
    background.setInterceptsMouseClicks (false, false);

    // Every press reaches the menu itself.
    for (size_t item = 0; item < (size_t) numItems; ++item)
        for (auto* picture : {&offPictures[item], &onPictures[item]})
        {
            // Both pictures of a pair start hidden; paint makes exactly one of them visible.
            addChildComponent (*picture);
            picture->setInterceptsMouseClicks (false, false);
        }

    for (int item = 0; item < numItems; ++item)
    {
        offPictures[(size_t) item].setImage (Style::CreateArtwork::leftMenuItem (item, false));
        onPictures[(size_t) item].setImage (Style::CreateArtwork::leftMenuItem (item, true));
    }

    updateSelection();
}

LeftMenuComponent::~LeftMenuComponent()
{
    if (parameterId.isNotEmpty())
        parameters.removeListener (parameterId, this);
}

void LeftMenuComponent::resized()
{
    const auto bounds = getLocalBounds();
    background.setBounds (bounds.getX(), bounds.getY(), bounds.getWidth(), backgroundHeight);

    for (int item = 0; item < numItems; ++item)
    {
        // At a width of 103 each area is 96 wide, and item 2 starts 204 below the top. The right
        // margin belongs to no item, so a release there does nothing.
        const juce::Rectangle<int> area (bounds.getX(), bounds.getY() + itemHeight * item,
                                         juce::jmax (bounds.getWidth() - rightMargin, 0), itemHeight);
        itemAreas[(size_t) item] = area;
        offPictures[(size_t) item].setBounds (area);
        onPictures[(size_t) item].setBounds (area);
    }
}

void LeftMenuComponent::paint (juce::Graphics&)
{
    for (int item = 0; item < numItems; ++item)
    {
        offPictures[(size_t) item].setVisible (item != shownIndex);
        onPictures[(size_t) item].setVisible (item == shownIndex);
    }
}

void LeftMenuComponent::mouseUp (const juce::MouseEvent& event)
{
    if (parameterId.isEmpty())
        return;

    for (int item = 0; item < numItems; ++item)
        if (itemAreas[(size_t) item].contains (event.getPosition()))
        {
            parameters.setValue (parameterId, Core::Parameters::AttachmentValue (item), true);
            return;
        }
}

void LeftMenuComponent::parameterChanged (const juce::String&, float) { updateSelection(); }

void LeftMenuComponent::updateSelection()
{
    // The value is cut to a whole number, and an unchanged index asks for no repaint. An index
    // outside the items leaves every off picture showing.
    const int value = (int) parameters.getValue (parameterId);
    if (value != shownIndex)
    {
        shownIndex = value;
        repaint();
    }
}

} // namespace Quorel::UI::Components
