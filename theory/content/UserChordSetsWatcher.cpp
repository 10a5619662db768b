/*
 * Detects changes by comparing a stored snapshot of the folder with the file system as it is now.
 * The constructor takes the first snapshot; each time slice then compares, posts the callback if
 * something differs and takes a new one. The snapshot holds a count and time sums rather than a
 * list of files, so it tells that something changed but not what.
 */
#include "theory/content/UserChordSetsWatcher.h"

namespace Quorel::Core::Data
{
UserChordSetsWatcher::UserChordSetsWatcher (const juce::File& folderToWatch, std::function<void()> onChange) :
    folder (folderToWatch), callback (std::move (onChange))
{
    takeSnapshot();
}

// A callback still queued finds the flag false, or no flag left to lock, and does nothing.
UserChordSetsWatcher::~UserChordSetsWatcher() { *alive = false; }

UserChordSetsWatcher::Summary UserChordSetsWatcher::summarise() const
{
    Summary summary;

    // Linked folders are counted but not entered: a link back up the tree, which an unpacked archive can
    // bring, would make the walk endless.
    constexpr auto links = juce::File::FollowSymlinks::no;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*.xml", juce::File::findFiles, links))
    {
        ++summary.numFiles;
        summary.timeSum += entry.getModificationTime().toMilliseconds();
    }

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findDirectories, links))
        summary.timeSum += entry.getModificationTime().toMilliseconds();

    return summary;
}

void UserChordSetsWatcher::takeSnapshot()
{
    if (!folder.isDirectory())
        return;

    folderTime = folder.getLastModificationTime().toMilliseconds();
    const auto summary = summarise();
    numFiles = summary.numFiles;
    timeSum = summary.timeSum;
}

bool UserChordSetsWatcher::hasChanged() const
{
    if (!folder.isDirectory())
        return false;

    // The folder's own time is compared first, so a difference there saves the walk through
    // everything below it.
    if (folder.getLastModificationTime().toMilliseconds() != folderTime)
        return true;

    const auto summary = summarise();
    return summary.numFiles != numFiles || summary.timeSum != timeSum;
}

int UserChordSetsWatcher::useTimeSlice()
{
    if (hasChanged())
    {
        juce::MessageManager::callAsync (
            [callbackCopy = callback, stillAlive = std::weak_ptr<bool> (alive)]
            {
                if (const auto flag = stillAlive.lock(); flag != nullptr && *flag && callbackCopy != nullptr)
                    callbackCopy();
            });

        // Without a new snapshot the same change would post the callback again at the next poll.
        takeSnapshot();
    }

    return pollIntervalMs;
}

} // namespace Quorel::Core::Data
