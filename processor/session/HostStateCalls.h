#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace Quorel::Core::Parameters
{
class ParameterManager;
}

namespace Quorel::Plugin
{

/** The host's state calls, from any thread, and the whole session kept for the saves that cannot
    reach the message thread.

    - A save or a restore runs on the message thread, between two of its messages, so that it never
      meets an edit half done. Called there, or by a thread holding the message manager's lock, it
      runs at once; a restore then stands whatever else is queued.
    - A host thread may hold a lock the message thread waits for. Its save returns the kept session
      at once when nothing changed since it was written; otherwise it waits for the message thread at
      most hostWaitMs and then returns the kept session.
    - A host thread's restore waits at most restoreWaitMs for the message thread to begin it. When it
      has not begun by then, the host parameters the blob holds are set on the host thread and the call
      returns, the rest of the restore queued. A host parameter the host sets after that keeps its value
      when the queued restore runs.
    - A restore still queued when an editor is opened runs first, on the message thread.
    - Until the last restore asked for has run, every save gives its session, with the host parameters
      as they stand. Of several restores the last one asked for stands: the older ones are dropped.
    - The kept session is written on the message thread after each change: a change counted by
      hostChanges or modelEdits, or one of the uncountedState, which each tick compares with what the
      kept session holds. The writes are spaced so that they take at most a tenth of the message
      thread's time. Nothing is written while nothing changes.
    - close ends the calls: a host thread waiting returns the kept session, later calls return it or do
      nothing, and close waits (bounded) until no host call is inside.
*/
class HostStateCalls : private juce::Timer
{
public:
    /** What the calls do with the session; the message-thread functions are called there or by a
        thread holding the message manager's lock. */
    struct Session
    {
        /** Writes the whole blob, the changes waiting for a message delivered first. */
        std::function<void (juce::MemoryBlock& destination)> write;
        /** Rebuilds the session from the tree part of a blob, the restore's own follow-up done. */
        std::function<void (const juce::MemoryBlock& tree, bool resetting)> restore;
        /** Counts every change of a host parameter or a hidden value; any thread. */
        std::function<std::uint64_t()> hostChanges;
        /** Counts every edit of the models, which all happen on the message thread; any thread. */
        std::function<std::uint64_t()> modelEdits;
        /** The rest of the session, which no count follows, small enough to compare at each tick. */
        std::function<juce::ValueTree()> uncountedState;
        Core::Parameters::ParameterManager& parameters;
        /** The type of the blob's tree, and its 16-byte header. */
        juce::Identifier treeType;
        const char* header;
    };

    explicit HostStateCalls (Session sessionToUse);
    ~HostStateCalls() override;

    /** How long a host thread's save waits for the message thread. */
    static constexpr int hostWaitMs = 2000;
    /** How long a host thread's restore waits for the message thread to begin it. */
    static constexpr int restoreWaitMs = 40;
    /** How often the message thread looks for a change not yet kept. */
    static constexpr int keepTickMs = 100;
    static constexpr size_t headerSize = 16;

    /** Keeps the blob as the session until the first change, and follows the changes from then on
        when keep is set; message thread. */
    void start (const juce::MemoryBlock& written, bool keep);
    /** Ends the calls; message thread, before the session's parts go. */
    void close();

    /** Appends the blob; any thread. A host thread unpacks the kept session without the lock. */
    void save (juce::MemoryBlock& destination);
    /** Checks the blob's header and restores it: at once on the message thread when now is set, else
        queued there; a host thread's restore returns as the class says. Any thread. */
    void restore (const void* data, int sizeInBytes, bool now, bool resetting);
    /** Runs the last restore asked for at once when it is still queued and no host thread is inside a
        call, so that what reads the session next (an editor being opened) reads it restored; on the
        message thread or by a thread holding its lock, nothing elsewhere. */
    void runQueuedRestore();

    /** How many times the kept session was written since start, the saves on the message thread among
        them. */
    int getKeptWrites() const;
    /** How many host threads are inside a call. */
    int getCallsInside() const;

private:
    /** What one host call shares with the message it posted. */
    struct CallWait
    {
        bool started = false, finished = false, abandoned = false;
        /** A restore's host thread sets the host parameters itself; the message waits for it. */
        bool hostSetsParameters = false, parametersSet = false;
        juce::MemoryBlock result;
    };

    /** A blob held compressed. A session writes the same names over and over, so it packs to a
        twentieth or less of its size, and the kept one is held for as long as the instance lives. */
    struct PackedBlob
    {
        static PackedBlob pack (const juce::MemoryBlock& blob);
        /** Appends the blob as it was given to pack. */
        void appendTo (juce::MemoryBlock& destination) const;

        juce::MemoryBlock packed;
        size_t size = 0;
    };

    /** What the calls share with the host threads and the posted messages, which may outlive this. */
    struct Shared
    {
        std::mutex lock;
        std::condition_variable changed;
        bool closing = false;
        int callsInside = 0;

        PackedBlob kept;
        std::uint64_t keptHostChanges = 0, keptModelEdits = 0;
        /** The uncounted state changed since the kept session was written. */
        bool keptStale = false;
        int keptWrites = 0;

        /** The last restore asked for, and whether it is still to run; its blob and the host values its
            host thread set. */
        std::uint64_t latestRestore = 0;
        bool restorePending = false, pendingResetting = false;
        juce::MemoryBlock pendingBlob;
        std::map<juce::String, float> hostValues;
    };

    /** Counts a host call in for its length; false once closing. */
    struct Inside
    {
        Inside (Shared& s, std::unique_lock<std::mutex>& hold);
        ~Inside();
        Shared& shared;
        std::unique_lock<std::mutex>& hold;
        bool entered;
    };

    /** Writes the blob and keeps it, or gives the restored session while a restore is pending. */
    void saveHere (juce::MemoryBlock& destination);
    void runRestore (std::uint64_t id, const juce::MemoryBlock& tree, bool resetting);
    /** The pending blob with the host parameters the host changed since its restore returned. */
    juce::MemoryBlock pendingSession (std::unique_lock<std::mutex>& hold) const;
    /** Sets the host parameters the tree holds; the values they took. */
    std::map<juce::String, float> setHostParameters (const juce::MemoryBlock& tree);
    bool unchangedSinceKept() const;
    void timerCallback() override;

    const Session session;
    const std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    // Message thread only.
    bool keeping = false;
    juce::ValueTree keptUncounted;
    double nextWriteMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE (HostStateCalls)
};

} // namespace Quorel::Plugin
