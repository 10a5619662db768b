#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Quorel::UI::Testing
{

/** The command line of a gallery program, which renders a page of components to compare:
      PROGRAM --write <file.png>
      PROGRAM --compare <reference.png> [--actual <file.png>]
    The render function runs once the framework is up. Returns the exit code: 0 written or
    matching within the tolerance, 1 different (the rendering is written to --actual), 2 misuse. */
int runGalleryProgram (int argc, char** argv, const std::function<juce::Image()>& render);

} // namespace Quorel::UI::Testing
