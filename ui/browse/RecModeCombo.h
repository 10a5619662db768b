#pragma once

#include "processor/parameters/ParameterManager.h"
#include "ui/controls/PopUpComboBox.h"
#include "ui/widgets/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::UI::Components
{

/** The detection-mode field ("rec_modes") on a dark pill with a chevron; a click opens the choice
    menu. While it shows "Detect Audio" it also carries a button for the input threshold. Message
    thread; parameter changes arrive as posted updates. */
class RecModeCombo : public juce::Component,
                     public juce::SettableTooltipClient,
                     public Core::Parameters::ParameterManager::Listener,
                     public juce::AsyncUpdater
{
public:
    explicit RecModeCombo (Plugin::PluginAudioProcessor& processor);
    ~RecModeCombo() override;

    std::function<void()> onThresholdClicked;

    juce::Label& getValueLabel() noexcept { return valueLabel; }
    IconButton& getThresholdButton() noexcept { return thresholdButton; }
    PopUpComboBox& getSelector() noexcept { return selector; }
    bool isHovered() const noexcept { return hovered; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    void parameterChanged (const juce::String& id, float value) override;
    void handleAsyncUpdate() override;

private:
    Plugin::PluginAudioProcessor& processor;
    juce::ImageComponent background;
    PopUpComboBox selector;
    juce::Label valueLabel;
    juce::Rectangle<int> labelBounds;
    IconButton thresholdButton;
    juce::Image arrowImages[2];
    bool hovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecModeCombo)
};

} // namespace Quorel::UI::Components
