#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Style
{

/** The image cursors, each built once (scale factor 1.25) and returned as the same cursor on
    every call until the framework shuts down. Message thread. */
juce::MouseCursor getCutCursor();
juce::MouseCursor getMuteCursor();
juce::MouseCursor getEraseCursor();
juce::MouseCursor getPencilCursor();
juce::MouseCursor getGlueCursor();

/** The cursor of a MIDI editor tool: 0 select (normal arrow), 1 erase, 2 pencil, 3 scissors,
    4 glue; any other number gives the normal arrow. */
juce::MouseCursor getCursorForMidiEditorTool (int tool);

} // namespace Quorel::UI::Style
