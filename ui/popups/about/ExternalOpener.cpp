#include "ui/popups/about/ExternalOpener.h"

#include <string_view>

namespace Quorel::UI::Utility
{
namespace
{
constexpr int launcherTimeoutMs = 5000;
} // namespace

bool ExternalOpener::isOpenableWebAddress (const juce::String& address)
{
    // The unreserved and reserved characters of an address and the percent sign, without the quote:
    // no spaces, controls, backslashes, backticks or dollar signs. Checked on the bytes first, so that
    // only such ASCII text reaches the string functions below, whatever the address holds.
    static constexpr std::string_view allowed (
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~:/?#[]@!&()*+,;=%");
    const std::string_view bytes (address.toRawUTF8());

    if (bytes.size() > 2048 || bytes.find_first_not_of (allowed) != std::string_view::npos)
        return false;

    const auto lower = address.toLowerCase();
    const auto scheme = lower.startsWith ("https://") ? 8 : lower.startsWith ("http://") ? 7 : 0;

    if (scheme == 0 || address.length() <= scheme)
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
