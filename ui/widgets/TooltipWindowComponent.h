#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Components
{

/** Shows the controls' tooltips as a dark rounded box: the text before the first ':' as a bright
    title, the rest dimmer (blue for the scale-note tips of the scale rows). Shows nothing while
    tooltips are switched off. */
class TooltipWindowComponent : public juce::TooltipWindow
{
public:
    class TooltipWindowLnf : public juce::LookAndFeel_V4
    {
    public:
        juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                               juce::Rectangle<int> parentArea) override;
        void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

        /** The tip laid out as it is drawn: title, then two blanks and the description. */
        static juce::AttributedString makeTipText (const juce::String& tipText);
    };

    TooltipWindowComponent();
    ~TooltipWindowComponent() override;

    void setTooltipsEnabled (bool enabled) { tooltipsEnabled = enabled; }
    bool areTooltipsEnabled() const noexcept { return tooltipsEnabled; }

    juce::String getTipFor (juce::Component&) override;

    /** The component whose tip was looked up last, while it lives. */
    juce::Component* getLastTipComponent() const { return lastTipComponent.get(); }

    /** Title and description of a tip: split at the first ':' and trimmed; no ':' is all title. */
    static std::pair<juce::String, juce::String> splitTip (const juce::String& tipText);

    static constexpr int defaultDelayMs = 700;

private:
    TooltipWindowLnf lookAndFeel;
    bool tooltipsEnabled = true;
    juce::WeakReference<juce::Component> lastTipComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TooltipWindowComponent)
};

} // namespace Quorel::UI::Components
