#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::Standalone
{

/** The look of the standalone window's own controls and of the dialogs it opens (the "Options"
    button, the notification bar's buttons, the audio and MIDI settings, the state file dialogs):
    the framework's controls in the editor's dark palette, filled and with light text, so that an
    enabled control reads as enabled. The editor keeps its own look-and-feel. */
class ShellLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ShellLookAndFeel();

    /** The colour scheme: the editor's window background, controls filled in its control grey
        with light text, the accent for fills and highlights. */
    static ColourScheme makeColourScheme();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShellLookAndFeel)
};

} // namespace Quorel::Standalone
