#include "processor/preferences/Preferences.h"

#include "theory/content/UntrustedValueTree.h"

#if JUCE_LINUX || JUCE_BSD
#include <sys/stat.h>
#endif

namespace Quorel
{

Preferences::Preferences (juce::File fileToUse, juce::TimeSliceThread* fileWatcherThread) :
    file (std::move (fileToUse)), thread (fileWatcherThread)
{
    tree.addListener (this);
    tree = juce::ValueTree (type);
    load();

    if (thread != nullptr)
        thread->addTimeSliceClient (this, firstPollDelayMs);
}

Preferences::~Preferences()
{
    // Leaving the thread first waits for a poll that is replacing the tree at this moment.
    if (thread != nullptr)
        thread->removeTimeSliceClient (this);

    tree.removeListener (this);
    cancelPendingUpdate();
}

int64_t Preferences::readFileStamp (const juce::File& f)
{
#if JUCE_LINUX || JUCE_BSD
    // The framework reads whole seconds here, and two instances can write within one second.
    // Every save also makes a new file (rename), so the inode tells versions apart as well.
    struct stat info;
    if (::stat (f.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISREG (info.st_mode))
        return 0;

    uint64_t stamp = 14695981039346656037ull;
    for (const auto part : {static_cast<uint64_t> (info.st_ino), static_cast<uint64_t> (info.st_dev),
                            static_cast<uint64_t> (info.st_mtim.tv_sec), static_cast<uint64_t> (info.st_mtim.tv_nsec),
                            static_cast<uint64_t> (info.st_size)})
    {
        stamp ^= part;
        stamp *= 1099511628211ull;
    }
    return stamp == 0 ? 1 : static_cast<int64_t> (stamp);
#else
    return f.existsAsFile() ? juce::jmax<int64_t> (1, f.getLastModificationTime().toMilliseconds()) : 0;
#endif
}

juce::ValueTree Preferences::readTree() const
{
    auto loaded = Core::Data::UntrustedValueTree::readFile (file, maxFileSize);
    return loaded.hasType (type) ? loaded : juce::ValueTree();
}

bool Preferences::createFile() { return file.create().wasOk() && file.existsAsFile(); }

void Preferences::load()
{
    if (file.existsAsFile())
    {
        // An unreadable or foreign file leaves the tree empty; the next save replaces it.
        if (auto loaded = readTree(); loaded.isValid())
        {
            const juce::ScopedWriteLock writeLock (lock);
            tree = loaded;
        }
        return;
    }

    if (createFile())
        saveAndReport();
}

bool Preferences::save()
{
    if (!file.existsAsFile())
        return false;

    if (!file.hasWriteAccess())
        file.setReadOnly (false);

    const juce::ScopedReadLock readLock (lock);

    // Written beside the file and renamed over it, so readers see the old or the new tree, never
    // a part of one, and a failed write leaves the old file in place.
    juce::MemoryOutputStream data;
    tree.writeToStream (data);

    const juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream stream (temporary.getFile(), 16384);
        if (!stream.openedOk())
            return false;

        stream.write (data.getData(), data.getDataSize());
        stream.flush();

        if (stream.getStatus().failed())
            return false;
    }

    // A short write (full disk) is not always reported by the stream.
    if (temporary.getFile().getSize() != static_cast<juce::int64> (data.getDataSize()))
        return false;

    if (!temporary.overwriteTargetFileWithTemporary())
        return false;

    rememberedStamp = readFileStamp (file);
    return true;
}

void Preferences::saveChange()
{
    if (openBatches.load() > 0)
        changedInBatch = true;
    else
        saveAndReport();
}

void Preferences::saveAndReport()
{
    if (save())
        saveFailing = false;
    else if (!saveFailing.exchange (true))
        triggerAsyncUpdate();
}

void Preferences::handleAsyncUpdate()
{
    if (onSaveFailed)
        onSaveFailed (file);
}

Preferences::ScopedSaveBatch::ScopedSaveBatch (Preferences& preferencesToBatch) : preferences (preferencesToBatch)
{
    ++preferences.openBatches;
}

Preferences::ScopedSaveBatch::~ScopedSaveBatch()
{
    // Under the write lock, so that no poll can replace the tree between the end and the write.
    const juce::ScopedWriteLock writeLock (preferences.lock);

    if (--preferences.openBatches == 0 && preferences.changedInBatch.exchange (false))
        preferences.saveAndReport();
}

int Preferences::useTimeSlice()
{
    // Changes held back by a batch are newer than any file; they are written when it ends.
    if (openBatches.load() > 0)
        return pollIntervalMs;

    if (readFileStamp (file) != rememberedStamp.load())
    {
        if (file.existsAsFile())
        {
            // A file another instance is writing at this moment is never seen half-done, but a
            // foreign or damaged one is ignored until it changes again.
            if (auto loaded = readTree(); loaded.isValid())
            {
                const juce::ScopedWriteLock writeLock (lock);

                // A batch opened meanwhile; the file is looked at again after it.
                if (openBatches.load() > 0)
                    return pollIntervalMs;

                tree = loaded;
            }
        }
        else if (createFile())
        {
            saveAndReport();
        }
    }

    rememberedStamp = readFileStamp (file);
    return pollIntervalMs;
}

juce::var Preferences::getValue (const juce::Identifier& key, const juce::var& defaultValue)
{
    const juce::ScopedWriteLock writeLock (lock);

    if (!tree.hasProperty (key))
        tree.setProperty (key, defaultValue, nullptr);

    return tree.getProperty (key);
}

} // namespace Quorel
