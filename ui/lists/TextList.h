#pragma once

#include "processor/PluginAudioProcessor.h"
#include "ui/lists/List.h"
#include "ui/lists/TextListRow.h"

namespace Quorel::UI::Components
{

/** A list of text entries, such as menu lists and the chord-set list. */
class TextList : public List<TextListRow>
{
public:
    explicit TextList (Plugin::PluginAudioProcessor& processor);
    ~TextList() override;

    /** Only the selected row is highlighted; the others are dimmed. */
    bool dimUnselected = false;
    /** Rows show the label when set, the secondary label otherwise. */
    bool showLabel = true;

    /** The white chevron, parsed once; rows take copies. */
    const juce::Drawable& getChevron() const noexcept { return *chevron; }

protected:
    TextListRow* createRowComponent() override;

private:
    Plugin::PluginAudioProcessor& processor;
    std::unique_ptr<juce::Drawable> chevron;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextList)
};

} // namespace Quorel::UI::Components
