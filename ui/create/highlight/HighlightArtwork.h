#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Style
{

/** The field picture behind the highlight combos, drawn in code at double resolution and kept in
    the framework's image cache. */
class HighlightArtwork
{
public:
    HighlightArtwork() = delete;

    /** A dark rounded field with a faint rim: 364 x 62, or 318 x 62 for the narrow variant. */
    static juce::Image field (bool narrow);
};

} // namespace Quorel::UI::Style
