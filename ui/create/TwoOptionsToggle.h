#pragma once

#include "processor/parameters/ParameterManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::UI::Components
{

/** A pill split at 45 % between "Notes" (left) and "Velocity" (right), mirroring a two-choice
    parameter: any value other than 0 is the right option. A press writes the parameter. */
class TwoOptionsToggle : public juce::Component,
                         public Core::Parameters::ParameterManager::Listener,
                         public juce::SettableTooltipClient
{
public:
    static constexpr float leftShare = 0.45f;

    /** An empty id binds the toggle to nothing. */
    TwoOptionsToggle (Plugin::PluginAudioProcessor& processor, const juce::String& parameterId);
    ~TwoOptionsToggle() override;

    /** False: the left option is chosen. */
    bool getState() const noexcept { return state; }
    juce::Rectangle<float> getLeftArea() const noexcept { return leftArea; }
    juce::Rectangle<float> getRightArea() const noexcept { return rightArea; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void parameterChanged (const juce::String& id, float value) override;

private:
    void update();

    Plugin::PluginAudioProcessor& processor;
    Core::Parameters::ParameterManager& parameters;
    const juce::String parameterId;
    const juce::String leftText {"Notes"};
    juce::Rectangle<float> leftArea;
    juce::Path leftPath;
    const juce::String rightText {"Velocity"};
    juce::Rectangle<float> rightArea;
    juce::Path rightPath;
    bool state = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TwoOptionsToggle)
};

} // namespace Quorel::UI::Components
