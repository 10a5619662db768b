#pragma once

#include <juce_core/juce_core.h>

#include <any>

namespace Quorel::UI::Components
{

/** An entry of a favourites list. */
struct TextFavoriteListEntry
{
    /** Shown and searched; also the favourite id. */
    juce::String label;
    /** Shown instead of the label when the list asks for it. */
    juce::String secondaryLabel;
    /** The owner's payload. */
    std::any data;
    /** True for a final item, whose row shows its heart. */
    bool isLeaf = true;
};

} // namespace Quorel::UI::Components
