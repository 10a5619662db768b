#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Components
{

/** Carries a tooltip over an area of its parent and nothing else. */
class DummyTooltipComponent : public juce::Component, public juce::SettableTooltipClient
{
public:
    DummyTooltipComponent() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DummyTooltipComponent)
};

} // namespace Quorel::UI::Components
