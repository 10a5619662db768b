/*
 * Connects a circle of fifths to the shared key functions and asks for its refresh after a key is
 * chosen, when the Browse scale changes and when visibility changes. The refresh itself is left to
 * a callback, so this class knows nothing of how the circle is drawn.
 */
#include "ui/create/modulation/DestinationTool.h"

#include "processor/PluginAudioProcessor.h"
#include "ui/create/modulation/DestinationKey.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Layout
{

DestinationTool::DestinationTool (Plugin::PluginAudioProcessor& processorToUse) :
    processor (processorToUse), circle (std::make_unique<juce::Component>())
{
    // Paired with the removal in the destructor, so Browse keeps no pointer to a deleted tool.
    processor.getBrowse().addListener (this);
}

DestinationTool::~DestinationTool() { processor.getBrowse().removeListener (this); }

bool DestinationTool::setDestinationKey (const NotePtr& note, bool isMinor, bool useFlatName)
{
    return Components::chooseDestinationKey (processor, note, isMinor, useFlatName, onDestinationKeyChosen,
                                             [this] { refreshCircle(); });
}

void DestinationTool::setCircleOfFifths (std::unique_ptr<juce::Component> newCircle)
{
    Components::replaceCircleOfFifths (*this, circle, std::move (newCircle));
}

void DestinationTool::refreshCircle()
{
    if (onCircleRefresh)
        onCircleRefresh();
}

void DestinationTool::selectedScaleChanged (State::Browse::ScalePtr) { refreshCircle(); }

void DestinationTool::visibilityChanged() { refreshCircle(); }

void DestinationTool::paint (juce::Graphics& g)
{
    g.fillAll (Style::Colours::panelBackground);
    g.setColour (Style::Colours::argb ("#FFD9D9D9").withAlpha (0.2f));
    // The divider moves with the offset: an offset of 10 puts its top at 412.
    g.fillRect (124, 402 + topOffset, 1, 32);
}

} // namespace Quorel::UI::Layout
