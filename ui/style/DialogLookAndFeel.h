#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Style
{

/** The look of the framework's own windows that the product opens (the file dialogs, the standalone
    window's "Options" button, notification bar and audio and MIDI settings): the framework's
    controls in the editor's dark palette, filled and with light text, so that an enabled control
    reads as enabled. The editor keeps its own look-and-feel. */
class DialogLookAndFeel : public juce::LookAndFeel_V4
{
public:
    DialogLookAndFeel();

    /** The colour scheme: the editor's window background, controls filled in its control grey
        with light text, the accent for fills and highlights. */
    static ColourScheme makeColourScheme();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogLookAndFeel)
};

} // namespace Quorel::UI::Style
