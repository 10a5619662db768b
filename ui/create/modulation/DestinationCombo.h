#pragma once

#include "sequencer/observers/ScopedObserver.h"
#include "state/Create.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::UI::Components
{

/** Shows the destination scale of the modulation tools and, on a click, a menu of the seven-note
    scales on the destination's root, one submenu per scale family. The root is chosen on the
    circle of fifths; this menu changes the mode or family on it. Message thread. */
class DestinationCombo : public juce::Component, public State::Create::Observer, public juce::SettableTooltipClient
{
public:
    explicit DestinationCombo (Plugin::PluginAudioProcessor& processor);
    ~DestinationCombo() override;

    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;
    void selectedDestinationScaleChanged (State::Create::ScalePtr destination, State::Create::ScalePtr) override;

    /** The menu of the current destination; empty (no items) without one. Item id r stands for the
        r-th seven-note scale on the root, whether or not a family shows it. */
    juce::PopupMenu buildMenu();
    /** Makes the scale of a menu result the destination; a result outside the last built menu, a
        dismissed menu included, does nothing. */
    void handleMenuResult (int result);

    juce::String getText() const { return label.getText(); }

private:
    Plugin::PluginAudioProcessor& processor;
    Core::Sequencer::ScopedObserver<DestinationCombo, State::Create> createObserver;
    juce::ImageComponent background;
    juce::Label label;
    std::vector<State::Create::ScaleId> menuScales;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DestinationCombo)
};

} // namespace Quorel::UI::Components
