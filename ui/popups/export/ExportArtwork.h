#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Style
{

/** The 1024 x 912 backgrounds of the audio and MIDI export pages, drawn in code. */
class ExportArtwork
{
public:
    ExportArtwork() = delete;

    /** A waveform that fades towards the edges. */
    static juce::Image audioBackground();
    /** Rows of note bars, as a piano roll shows them. */
    static juce::Image midiBackground();
};

} // namespace Quorel::UI::Style
