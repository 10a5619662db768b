#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Quorel::UI::Components
{

/** The images of an icon button or toggle and the box they are drawn in; height comes first.
    Images are stored at twice the box size or larger and scaled down when drawn. */
struct IconImages
{
    int height = 0;
    int width = 0;
    /** Shown while an IconButton is pressed or an IconToggle is on. */
    juce::Image onImage;
    juce::Image offImage;
};

} // namespace Quorel::UI::Components
