/*
 * Holds the five modulation tools under one tab bar and shows the one whose index equals the mode
 * parameter. The tab bar is built on that same parameter, and a change of it comes back through
 * parameterChanged to showChosenTool. The tools share the processor and one clip selection, and
 * all of them are laid out whether visible or not.
 */
#include "ui/create/modulation/ModulationComponent.h"

#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ProcessorParameters.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Layout
{
namespace
{
namespace Ids = Plugin::ParameterIds;
}

ModulationComponent::ModulationComponent (Plugin::PluginAudioProcessor& processorToUse, ClipSelection* selection) :
    processor (processorToUse), tabBar (processorToUse.getParameterManager(), Ids::createModMode),
    progression (processorToUse, selection), secondaryScale (processorToUse, selection),
    modalInterchange (processorToUse, selection), mediants (processorToUse, selection),
    neoRiemannian (processorToUse, selection)
{
    processor.getParameterManager().addListener (Ids::createModMode, this);

    // Added hidden; showChosenTool below makes the right one visible.
    for (int index = 0; index < numTools; ++index)
        addChildComponent (getTool (index));
    // Added last to stay in front: it is 51 high while the tools start at 44, so they overlap by 7
    // pixels.
    addAndMakeVisible (tabBar);

    showChosenTool();
}

ModulationComponent::~ModulationComponent()
{
    processor.getParameterManager().removeListener (Ids::createModMode, this);
}

// The array order defines which parameter value belongs to which tool. An index out of range is
// clamped, so 7 gives the last tool.
juce::Component& ModulationComponent::getTool (int index)
{
    juce::Component* tools[numTools] = {&progression, &secondaryScale, &modalInterchange, &mediants, &neoRiemannian};
    return *tools[juce::jlimit (0, numTools - 1, index)];
}

void ModulationComponent::setTopOffset (int offset)
{
    progression.setTopOffset (offset);
    secondaryScale.setTopOffset (offset);
    modalInterchange.setTopOffset (offset);
    mediants.setTopOffset (offset);
    neoRiemannian.setTopOffset (offset);
    // Every tool is laid out again now, so that a hidden one is in place when it is shown.
    for (int index = 0; index < numTools; ++index)
        getTool (index).resized();
    repaint();
}

void ModulationComponent::parameterChanged (const juce::String&, float) { showChosenTool(); }

// Compares exactly, so 2.0 shows modalInterchange, and a value other than 0 to 4 hides all five.
void ModulationComponent::showChosenTool()
{
    const float value = processor.getParameterManager().getValue (Ids::createModMode);

    for (int index = 0; index < numTools; ++index)
        getTool (index).setVisible (value == (float) index);
}

void ModulationComponent::paint (juce::Graphics& g) { g.fillAll (Style::Colours::panelBackground); }

void ModulationComponent::resized()
{
    const auto bounds = getLocalBounds();
    tabBar.setBounds (bounds.getX(), bounds.getY(), bounds.getWidth(), tabBarHeight);

    for (int index = 0; index < numTools; ++index)
        getTool (index).setBounds (bounds.getX(), bounds.getY() + toolsTop, bounds.getWidth(),
                                   std::max (0, bounds.getHeight() - toolsTop));
}

} // namespace Quorel::UI::Layout
