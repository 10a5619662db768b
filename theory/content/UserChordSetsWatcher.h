#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace Quorel::Core::Data
{
/**
    Polls a chord-set folder from a time-slice thread and, when its files or folders change, posts the
    callback to the message thread. It only reads the file system; the callback does the reloading.
*/
class UserChordSetsWatcher : public juce::TimeSliceClient
{
public:
    static constexpr int pollIntervalMs = 1000;

    UserChordSetsWatcher (const juce::File& folder, std::function<void()> onChange);
    ~UserChordSetsWatcher() override;

    /** Records the folder's modification time and a count and time sum of what lies below it. */
    void takeSnapshot();

    /** False while the folder is missing. */
    bool hasChanged() const;

    int useTimeSlice() override;

private:
    struct Summary
    {
        int numFiles = 0;
        juce::int64 timeSum = 0;
    };

    Summary summarise() const;

    const juce::File folder;
    const std::function<void()> callback;
    juce::int64 folderTime = 0;
    juce::int64 timeSum = 0;
    int numFiles = 0;

    // Posted callbacks check this, so that none runs after the watcher is gone.
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserChordSetsWatcher)
};

} // namespace Quorel::Core::Data
