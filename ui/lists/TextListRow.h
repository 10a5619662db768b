#pragma once

#include "ui/lists/ListRow.h"
#include "ui/lists/TextListEntry.h"

#include <memory>

namespace Quorel::UI::Components
{

class TextList;

/** A row of a TextList; an entry that is not a leaf shows a chevron while hovered or selected. */
class TextListRow : public ListRow<TextListEntry>
{
public:
    explicit TextListRow (TextList& list);

    /** Where the chevron is drawn, and whether it is drawn now. */
    juce::Rectangle<float> getChevronArea() const;
    bool isChevronShown() const;

    void paint (juce::Graphics&) override;

private:
    TextList& textList;
    std::unique_ptr<juce::Drawable> chevron;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextListRow)
};

} // namespace Quorel::UI::Components
