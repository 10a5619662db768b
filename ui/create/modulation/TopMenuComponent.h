#pragma once

#include "processor/parameters/ParameterManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace Quorel::UI::Components
{

/** The tab bar of the modulation section: five tabs across the top, the one of the parameter's
    value highlighted; a click on a tab sets the parameter to its index. The tab follows only the
    parameter, so the bar never disagrees with it. Message thread. */
class TopMenuComponent : public juce::Component, public Core::Parameters::ParameterManager::Listener
{
public:
    static constexpr int numTabs = 5;
    /** The strip under the tabs that belongs to no tab. */
    static constexpr int bottomStrip = 7;

    /** With an empty id the bar follows and sets nothing. */
    TopMenuComponent (Core::Parameters::ParameterManager& manager, const juce::String& parameterId);
    ~TopMenuComponent() override;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void parameterChanged (const juce::String& id, float value) override;

    int getSelectedIndex() const noexcept { return selectedIndex; }
    juce::Rectangle<int> getTabBounds (int index) const { return tabs.at ((size_t) index); }
    const juce::Label& getCaption (int index) const { return captions.at ((size_t) index); }

private:
    void update();

    Core::Parameters::ParameterManager& parameterManager;
    const juce::String parameterId;
    juce::ImageComponent overlay;
    std::array<juce::Label, numTabs> captions;
    std::array<juce::Rectangle<int>, numTabs> tabs;
    int selectedIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopMenuComponent)
};

} // namespace Quorel::UI::Components
