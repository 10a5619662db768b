#pragma once

#include "processor/PluginAudioProcessor.h"
#include "state/Browse.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Components
{

/** The read-only field of the scale selected on the Browse page: a dark pill with the scale's
    name and an optional magnifier. A click brings the main tabs back to the first page. */
class CurrentScaleCombo : public juce::Component, public State::Browse::Listener, public juce::SettableTooltipClient
{
public:
    static constexpr const char* noScaleText = "None";

    explicit CurrentScaleCombo (Plugin::PluginAudioProcessor& processor);
    ~CurrentScaleCombo() override;

    /** Whether the magnifier is drawn. */
    void setOption (bool shouldShowSearchIcon);

    juce::String getText() const { return label.getText(); }

    /** The magnifier goes over the pill, which is a child. */
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void selectedScaleChanged (State::Browse::ScalePtr scale) override;

private:
    static juce::String nameOf (const State::Browse::ScalePtr& scale);

    Plugin::PluginAudioProcessor& processor;
    State::Browse& browse;
    juce::ImageComponent background;
    juce::Label label;
    bool showSearchIcon = true;
    juce::Image magnifiers[2];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurrentScaleCombo)
};

} // namespace Quorel::UI::Components
