#pragma once

#include "processor/parameters/ParameterManager.h"
#include "ui/create/modulation/MediantsComponent.h"
#include "ui/create/modulation/ModalInterchangeComponent.h"
#include "ui/create/modulation/NeoRiemannianComponent.h"
#include "ui/create/modulation/ProgressionComponent.h"
#include "ui/create/modulation/SecondaryScaleComponent.h"
#include "ui/create/modulation/TopMenuComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Layout
{

/** The modulation section of the Create page: a tab bar across the top and five tools below it,
    of which only the one of "create_mod_mode" is shown. Tools are hidden and shown, never rebuilt,
    so each keeps its rows and scroll positions. Message thread. */
class ModulationComponent : public juce::Component, public Core::Parameters::ParameterManager::Listener
{
public:
    using ClipSelection = ProgressionComponent::ClipSelection;

    static constexpr int numTools = 5;
    static constexpr int tabBarHeight = 51;
    /** The tools start here, under the tab bar's own bottom strip. */
    static constexpr int toolsTop = 44;

    ModulationComponent (Plugin::PluginAudioProcessor& processor, ClipSelection* selection);
    ~ModulationComponent() override;

    /** 0 while the instrument panel is shown, 52 while it is collapsed; given to every tool. */
    void setTopOffset (int offset);

    void paint (juce::Graphics&) override;
    void resized() override;
    void parameterChanged (const juce::String& id, float value) override;

    Components::TopMenuComponent& getTabBar() noexcept { return tabBar; }
    /** The tool of a tab index 0..4. */
    juce::Component& getTool (int index);
    ProgressionComponent& getProgression() noexcept { return progression; }
    SecondaryScaleComponent& getSecondaryScale() noexcept { return secondaryScale; }
    ModalInterchangeComponent& getModalInterchange() noexcept { return modalInterchange; }
    MediantsComponent& getMediants() noexcept { return mediants; }
    NeoRiemannianComponent& getNeoRiemannian() noexcept { return neoRiemannian; }

private:
    void showChosenTool();

    Plugin::PluginAudioProcessor& processor;
    Components::TopMenuComponent tabBar;
    ProgressionComponent progression;
    SecondaryScaleComponent secondaryScale;
    ModalInterchangeComponent modalInterchange;
    MediantsComponent mediants;
    NeoRiemannianComponent neoRiemannian;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationComponent)
};

} // namespace Quorel::UI::Layout
