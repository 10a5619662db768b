#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Testing
{

/** The editor as a musician first meets it: a prepared MIDI-edition processor that detected C, Am,
    F and G from a MIDI file, with C major chosen, drawn at the editor's default size. */
juce::Image renderEditorGallery();

} // namespace Quorel::UI::Testing
