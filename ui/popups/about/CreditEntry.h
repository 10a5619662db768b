#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Layout
{

/** One row of the credits: a dim title right-aligned in the left part, the names in the right. */
class CreditEntry : public juce::Component
{
public:
    CreditEntry (const juce::String& title, const juce::String& names);

    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getNames() const noexcept { return names; }

    void paint (juce::Graphics&) override;

private:
    juce::String title;
    juce::String names;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CreditEntry)
};

} // namespace Quorel::UI::Layout
