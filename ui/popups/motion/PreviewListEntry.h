#pragma once

#include <juce_core/juce_core.h>

#include <any>

namespace Quorel::UI::Components::MotionPopUpMenu
{

/** One motion of the motion browser's preview list. */
struct PreviewListEntry
{
    /** The full text, the path parts joined with the path separator; shown and searched. */
    juce::String label;
    /** The motion's own name. */
    juce::String name;
    juce::String favouriteId;
    /** Whether the entry may be listed in the favourites view. */
    bool inFavourites = true;
    /** The owner's payload. */
    std::any data;
};

} // namespace Quorel::UI::Components::MotionPopUpMenu
