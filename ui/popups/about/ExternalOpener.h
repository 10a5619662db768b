#pragma once

#include <juce_core/juce_core.h>

namespace Quorel::UI::Utility
{

/** Opens a web address in the default browser or a file in the application the desktop chooses.
    The target is handed to xdg-open as one argument, never through a shell, so an address from a
    settings file cannot run a command; only plain http and https addresses and existing files are
    opened. The launcher is started in a session of its own and waited for, so nothing stays
    behind as a zombie of the host. */
class ExternalOpener
{
public:
    /** An http or https address with a host and none of the characters a shell or the desktop's
        launcher would take as more than the address. */
    static bool isOpenableWebAddress (const juce::String& address);

    /** False when the address is not openable or the launcher could not start. */
    static bool openWebAddress (const juce::String& address);

    /** False when the file does not exist or the launcher could not start. */
    static bool openFile (const juce::File& file);

private:
    static bool launch (const juce::String& target);
};

} // namespace Quorel::UI::Utility
