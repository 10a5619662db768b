#include "ui/popups/about/ExternalOpener.h"

namespace Quorel::UI::Utility
{
namespace
{
constexpr int launcherTimeoutMs = 5000;
} // namespace

bool ExternalOpener::isOpenableWebAddress (const juce::String& address)
{
    const auto lower = address.toLowerCase();
    const auto scheme = lower.startsWith ("https://") ? 8 : lower.startsWith ("http://") ? 7 : 0;

    if (scheme == 0 || address.length() <= scheme || address.length() > 2048)
        return false;

    // The unreserved and reserved characters of an address and the percent sign, without the quote:
    // no spaces, controls, backslashes, backticks or dollar signs.
    static const juce::String allowed (
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~:/?#[]@!&()*+,;=%");
    if (!address.containsOnly (allowed))
        return false;

    const auto host = address.substring (scheme).upToFirstOccurrenceOf ("/", false, false);
    return host.isNotEmpty() && !host.startsWithChar ('-');
}

bool ExternalOpener::openWebAddress (const juce::String& address)
{
    return isOpenableWebAddress (address) && launch (address);
}

bool ExternalOpener::openFile (const juce::File& file)
{
    return file.existsAsFile() && launch (file.getFullPathName());
}

bool ExternalOpener::launch (const juce::String& target)
{
    juce::ChildProcess launcher;
    const bool started = launcher.start (juce::StringArray {"setsid", "--fork", "xdg-open", target}, 0)
                         && launcher.waitForProcessToFinish (launcherTimeoutMs) && launcher.getExitCode() == 0;

    if (!started)
    {
        launcher.kill();
        launcher.waitForProcessToFinish (launcherTimeoutMs);
    }

    return started;
}

} // namespace Quorel::UI::Utility
