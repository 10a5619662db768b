#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <optional>
#include <string>
#include <vector>

namespace Quorel::Sync
{

/** The registry file that the user's live-sync instances share: the XML form of a value tree,
    root "serverListTree" with "sync_leader" (the leader's port, -1 for none) and one "serverTree"
    per instance with its "serverPort", its "secret" and the "pid" of its process.

    Every read-modify-write runs under a lock file beside the registry, taken with a time-out: an
    operation that cannot take it in time does nothing and reports failure. The registry and the
    lock are created readable and writable by the user only, since the registry holds the secrets.
    Entries whose process has ended are dropped whenever the file is written. Message thread; never
    the audio thread.
*/
class SyncRegistry
{
public:
    static constexpr const char* fileName = "q3_live_sync.sync";
    static constexpr int lockTimeoutMs = 200;

    struct Entry
    {
        int port = -1;
        juce::String secret;
        int pid = 0;
    };

    struct Contents
    {
        int leaderPort = -1;
        std::vector<Entry> entries;

        const Entry* find (int port) const;
    };

    explicit SyncRegistry (juce::File file);

    const juce::File& getFile() const noexcept { return file; }

    /** Adds the entry unless its port is listed; creates the file when missing. False when the file
        cannot be read as a registry or the lock is busy.
    */
    bool add (const Entry& entry);

    /** Removes the port's entry; deletes the file when no entry remains. */
    bool remove (int port);

    /** The registry under the lock; nothing when the lock is busy or the file is missing or not
        a registry.
    */
    std::optional<Contents> read();

    /** Sets the leader's port; with onlyIfLeaderIs, only while the leader is still that port. */
    bool setLeader (int port, std::optional<int> onlyIfLeaderIs = std::nullopt);

    /** Changes whenever the file is written: its modification time to the nanosecond, its inode
        (every write replaces the file) and its size. Empty when the file is missing. The
        framework's modification time counts whole seconds on Linux, too coarse for writes that
        follow each other closely.
    */
    std::string getChangeStamp() const;

    /** This process's id, and whether a process of that id still runs. */
    static int currentProcessId();
    static bool isProcessAlive (int pid);

private:
    class ScopedLock;

    /** The parsed file; nothing when it exists and is not a registry. A missing file gives an empty
        tree (isValid false).
    */
    std::optional<juce::ValueTree> load() const;
    bool write (const juce::ValueTree& tree) const;
    static Contents toContents (const juce::ValueTree& tree);
    static void dropEndedProcesses (juce::ValueTree& tree);

    juce::File file;
    juce::File lockFile;
};

} // namespace Quorel::Sync
