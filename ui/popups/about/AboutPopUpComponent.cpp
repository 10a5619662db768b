/*
 * Joins a list of tabs on the left with the page component on the right, each inside its own
 * viewport. A click in the list reaches showTab, which passes the tab number on as the page
 * number, so the order of the tab names has to match the page constants of AboutComponent. Every
 * tab change ends in a new layout, because the height of the page depends on the tab.
 */
#include "ui/popups/about/AboutPopUpComponent.h"

#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"
#include "ui/style/VersionText.h"

namespace Quorel::UI::Layout
{

AboutPopUpComponent::AboutPopUpComponent (Plugin::PluginAudioProcessor& processorToUse) :
    PopUpComponent (processorToUse), tabMenu (std::make_unique<Components::PopUpMenuComponent> (processor)),
    content (std::make_unique<AboutComponent> (processor))
{
    setPanelSize (800, 538);
    setTitle ("About");

    versionLabel.setText (versionLabelText(), juce::dontSendNotification);
    versionLabel.setFont (Style::getInterMediumTypeface().withPointHeight (10.0f));
    versionLabel.setColour (juce::Label::textColourId, Style::Colours::whiteAt (0.45f));
    versionLabel.setJustificationType (juce::Justification::centredLeft);
    versionLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (versionLabel);

    tabViewport.setShowScrollbarsOnHover (false);
    // False leaves the ownership with the unique_ptr member; the viewport only shows the
    // component.
    tabViewport.setViewedComponent (tabMenu.get(), false);
    addAndMakeVisible (tabViewport);
    tabMenu->itemsProvider = [] { return juce::StringArray {"Credits", "Help", "Legal"}; };
    tabMenu->onItemSelected = [this] (int index) { showTab (index); };

    pageViewport.setShowScrollbarsOnHover (false);
    pageViewport.setViewedComponent (content.get(), false);
    addAndMakeVisible (pageViewport);

    // The order matters, since refreshItems clears the selection. The first tab is chosen without
    // notifying, as the page component already starts on the credits.
    tabMenu->refreshItems();
    tabMenu->setSelectedIndex (0, false);
}

AboutPopUpComponent::~AboutPopUpComponent()
{
    // The menu and the pages go before the viewports that show them.
    tabViewport.setViewedComponent (nullptr, false);
    pageViewport.setViewedComponent (nullptr, false);
    tabMenu.reset();
    content.reset();
}

juce::String AboutPopUpComponent::versionLabelText()
{
    return juce::String ("Quorel Dectector v") + Style::getVersionText();
}

// showTab sets the same state however often it runs with one index, so it can follow the notifying
// call.
void AboutPopUpComponent::selectTab (int index)
{
    tabMenu->setSelectedIndex (index, true);
    showTab (index);
}

// The page number is stored before the visibility is worked out from it, and selectedTab is set
// before resized reads it.
void AboutPopUpComponent::showTab (int index)
{
    selectedTab = index;
    content->setPage (index);
    content->updateVisibility();
    resized();
}

void AboutPopUpComponent::resized()
{
    PopUpComponent::resized();
    const auto panel = getPanelBounds().toNearestInt();
    const auto area = getContentBounds().toNearestInt();

    versionLabel.setBounds (panel.getX() + 36, panel.getY() + 24, 252, 19);

    // Setting the bounds of a viewed component also moves it and so changes the scroll position,
    // which is therefore saved here and put back afterwards. The page viewport below needs the
    // same.
    const auto tabPosition = tabViewport.getViewPosition();
    tabViewport.setBounds (area.getX(), area.getY(), tabWidth, area.getHeight());
    tabMenu->setBounds (
        area.getX(), area.getY(), tabWidth,
        juce::jmax ((int) Components::PopUpMenuComponent::itemHeight * tabMenu->getNumItems(), area.getHeight()));
    tabViewport.setViewPosition (tabPosition);

    const auto pagePosition = pageViewport.getViewPosition();
    const auto pageWidth = juce::jmax (0, area.getWidth() - tabWidth);
    pageViewport.setBounds (area.getX() + tabWidth, area.getY() + 10, pageWidth, juce::jmax (0, area.getHeight() - 20));
    // The legal page is at least 540 - 20 = 520 high. With a content area of 400 the viewport is
    // 380 high, so the legal page scrolls while the others, at 380, just fit.
    const auto contentHeight =
        juce::jmax (0, juce::jmax (area.getHeight(), selectedTab == AboutComponent::legal ? 540 : 0) - 20);
    content->setBounds (area.getX() + tabWidth, area.getY() + 10, pageWidth, contentHeight);
    pageViewport.setViewPosition (pagePosition);
}

} // namespace Quorel::UI::Layout
