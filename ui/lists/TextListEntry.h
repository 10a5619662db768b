#pragma once

#include <juce_core/juce_core.h>

#include <any>

namespace Quorel::UI::Components
{

/** An entry of a text list. */
struct TextListEntry
{
    /** Shown and searched. */
    juce::String label;
    /** Shown instead of the label when the list asks for it. */
    juce::String secondaryLabel;
    /** The owner's payload. */
    std::any data;
    /** False for an entry that leads on to a further list: its row shows a chevron. */
    bool isLeaf = true;
};

} // namespace Quorel::UI::Components
