#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace pluginmanager
{

/** Watches one file on the message thread and calls back when its modification time changes.

    A file that exists at construction counts as already seen; a deleted file is not reported.
*/
class FileWatcher : private juce::Timer
{
public:
    static constexpr int intervalMs = 2000;

    explicit FileWatcher (juce::File fileToWatch);
    ~FileWatcher() override;

    /** Runs on the message thread whenever the file has changed. */
    std::function<void()> onChange;

    /** What the timer does every interval. */
    void checkForChange();

private:
    void timerCallback() override { checkForChange(); }

    const juce::File file;
    juce::Time lastSeen;
};

} // namespace pluginmanager
