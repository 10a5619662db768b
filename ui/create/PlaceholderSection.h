#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Layout
{

/** Stands in for a Create-page section that is not built yet: the section background with the
    section's name. */
class PlaceholderSection : public juce::Component
{
public:
    explicit PlaceholderSection (const juce::String& sectionName);

    void setTopOffset (int offset);
    int getTopOffset() const noexcept { return topOffset; }

    void paint (juce::Graphics&) override;

private:
    const juce::String sectionName;
    int topOffset = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaceholderSection)
};

} // namespace Quorel::UI::Layout
