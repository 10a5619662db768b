#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace Quorel
{

/** The settings that belong to the user rather than to a project, shared by every instance on
    the machine through one file.

    Each instance keeps the whole file in memory as a tree, writes it back after every change and
    re-reads it when another instance wrote it (polled on the file watcher thread). Writes replace
    the file atomically, so a crash or a full disk never leaves a half-written file behind.
    Collaborators may read and write the tree directly; every write holds the write lock. Bursts of
    changes, such as those of a start-up, can be written once at their end instead (ScopedSaveBatch).
*/
class Preferences : public juce::ValueTree::Listener, public juce::TimeSliceClient, private juce::AsyncUpdater
{
public:
    static constexpr const char* treeType = "preferences";
    static constexpr int pollIntervalMs = 500;
    static constexpr int firstPollDelayMs = 1000;

    /** A larger file is not read: it cannot be one this class wrote. */
    static constexpr juce::int64 maxFileSize = 16 * 1024 * 1024;

    /** Loads the file (creating it when missing) and, given a thread, polls it there. */
    Preferences (juce::File file, juce::TimeSliceThread* fileWatcherThread);
    ~Preferences() override;

    /** The stored value of the key; a missing key first gets the default (which saves). */
    juce::var getValue (const juce::Identifier& key, const juce::var& defaultValue);

    juce::ValueTree& getTree() noexcept { return tree; }
    juce::ReadWriteLock& getLock() const noexcept { return lock; }
    const juce::File& getFile() const noexcept { return file; }

    /** Writes the tree to the file; false when there is no file or the write failed (the
        previous file is then left as it was). */
    bool save();

    /** Message thread: told when a change could not be written, once until a write succeeds again,
        with the file. */
    std::function<void (const juce::File& file)> onSaveFailed;

    /** While one exists, changes to the tree are held back instead of written one by one; when the
        last one ends, the tree is written once if anything changed. Meanwhile the file is not re-read,
        so another writer's version never replaces changes that are still to be written. */
    class ScopedSaveBatch
    {
    public:
        explicit ScopedSaveBatch (Preferences& preferencesToBatch);
        ~ScopedSaveBatch();

    private:
        Preferences& preferences;

        JUCE_DECLARE_NON_COPYABLE (ScopedSaveBatch)
    };

    /** Re-reads the file when another writer changed it; returns the delay to the next poll. */
    int useTimeSlice() override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { saveChange(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { saveChange(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { saveChange(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { saveChange(); }
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeRedirected (juce::ValueTree&) override {}

private:
    /** Identifies one written version of the file; 0 when there is no file. */
    static int64_t readFileStamp (const juce::File& file);
    juce::ValueTree readTree() const;
    bool createFile();
    void load();

    /** Saves now, or at the end of the open batch. */
    void saveChange();

    /** Saves, and tells onSaveFailed (from the message thread) when a run of failures starts. */
    void saveAndReport();
    void handleAsyncUpdate() override;

    const juce::Identifier type {treeType};
    mutable juce::ReadWriteLock lock;
    const juce::File file;
    std::atomic<int64_t> rememberedStamp {0};
    juce::ValueTree tree;
    juce::TimeSliceThread* const thread;
    std::atomic<int> openBatches {0};
    std::atomic<bool> changedInBatch {false};
    std::atomic<bool> saveFailing {false};

    JUCE_DECLARE_NON_COPYABLE (Preferences)
};

} // namespace Quorel
