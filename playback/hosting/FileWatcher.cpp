/*
 * Polls one file's modification time from a timer; checkForChange stores a new time before calling
 * onChange, so the same time is not reported twice.
 */
#include "playback/hosting/FileWatcher.h"

namespace pluginmanager
{

FileWatcher::FileWatcher (juce::File fileToWatch) : file (std::move (fileToWatch))
{
    if (file.existsAsFile())
        lastSeen = file.getLastModificationTime();
    startTimer (intervalMs);
}

FileWatcher::~FileWatcher() { stopTimer(); }

void FileWatcher::checkForChange()
{
    if (!file.existsAsFile())
        return;
    const auto modified = file.getLastModificationTime();
    // Testing for inequality also reports a file replaced by one with an older time.
    if (modified == lastSeen)
        return;
    lastSeen = modified;
    if (onChange)
        onChange();
}

} // namespace pluginmanager
