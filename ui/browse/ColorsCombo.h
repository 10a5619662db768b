#pragma once

#include "state/Browse.h"
#include "ui/widgets/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::UI::Components
{

/** The name of the scale chords' colour with previous and next buttons that show while the mouse is
    over it; a click elsewhere on it asks for the Colours pop-up. Follows the Browse state's colour.
    Message thread. */
class ColorsCombo : public juce::Component, public State::Browse::Listener, public juce::SettableTooltipClient
{
public:
    explicit ColorsCombo (Plugin::PluginAudioProcessor& processor);
    ~ColorsCombo() override;

    std::function<void()> onNext;
    std::function<void()> onPrevious;
    std::function<void()> onClick;

    /** The part of a colour's name after its first colon (" Triads" for "EXT: Triads"); empty without one. */
    static juce::String displayText (const juce::String& colourName);

    juce::Label& getLabel() noexcept { return label; }
    IconButton& getPreviousButton() noexcept { return previousButton; }
    IconButton& getNextButton() noexcept { return nextButton; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void resized() override;

    void colourSettingsChanged (State::ColourSettings) override;

private:
    void updateText();

    Plugin::PluginAudioProcessor& processor;
    juce::Label label;
    juce::Rectangle<int> labelBounds;
    IconButton previousButton;
    IconButton nextButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColorsCombo)
};

} // namespace Quorel::UI::Components
