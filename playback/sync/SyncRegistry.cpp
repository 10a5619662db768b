/*
 * Stores the list of live-sync instances and their leader in one XML file shared between
 * processes. An operation takes the lock, loads the whole tree and, if it changes something, edits
 * the tree in memory and writes it back whole. Every change also drops the entries of ended
 * processes, so an instance that crashed disappears with the next change made by another.
 * getChangeStamp takes no lock and looks at file metadata alone, without parsing.
 */
#include "playback/sync/SyncRegistry.h"

#include "theory/content/SafeXmlReader.h"

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Quorel::Sync
{
namespace
{
const juce::Identifier rootType {"serverListTree"};
const juce::Identifier entryType {"serverTree"};
const juce::Identifier leaderKey {"sync_leader"};
const juce::Identifier portKey {"serverPort"};
const juce::Identifier secretKey {"secret"};
const juce::Identifier pidKey {"pid"};
} // namespace

/** An exclusive lock on the lock file, polled until the time-out. */
class SyncRegistry::ScopedLock
{
public:
    explicit ScopedLock (const juce::File& lockFile)
    {
#if JUCE_WINDOWS
        lock = std::make_unique<juce::InterProcessLock> ("quorel3_live_sync_lock");
        locked = lock->enter (lockTimeoutMs);
#else
        lockFile.getParentDirectory().createDirectory();
        // Close-on-exec keeps a child process from inheriting the descriptor, which could keep the
        // lock held after this process ended.
        handle = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);

        if (handle < 0)
            return;

        // flock belongs to the open file, so two instances in one process exclude each other too.
        const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (lockTimeoutMs);

        for (;;)
        {
            if (::flock (handle, LOCK_EX | LOCK_NB) == 0)
            {
                locked = true;
                break;
            }

            // Busy and interrupted are worth another try; other errors are not expected to pass by
            // waiting, so the attempt ends at once.
            if (errno != EWOULDBLOCK && errno != EINTR)
                break;

            if (juce::Time::getMillisecondCounter() >= deadline)
                break;

            juce::Thread::sleep (2);
        }
#endif
    }

    ~ScopedLock()
    {
#if JUCE_WINDOWS
        if (locked)
            lock->exit();
#else
        if (handle >= 0)
        {
            if (locked)
                ::flock (handle, LOCK_UN);
            ::close (handle);
        }
#endif
    }

    bool isLocked() const noexcept { return locked; }

private:
#if JUCE_WINDOWS
    std::unique_ptr<juce::InterProcessLock> lock;
#else
    int handle = -1;
#endif
    bool locked = false;
};

const SyncRegistry::Entry* SyncRegistry::Contents::find (int port) const
{
    for (const auto& entry : entries)
        if (entry.port == port)
            return &entry;
    return nullptr;
}

SyncRegistry::SyncRegistry (juce::File fileToUse) :
    file (std::move (fileToUse)), lockFile (file.getSiblingFile (file.getFileName() + ".lock"))
{
}

int SyncRegistry::currentProcessId()
{
#if JUCE_WINDOWS
    return static_cast<int> (::GetCurrentProcessId());
#else
    return static_cast<int> (::getpid());
#endif
}

bool SyncRegistry::isProcessAlive (int pid)
{
    if (pid <= 0)
        return true; // an entry without a pid is kept

#if JUCE_WINDOWS
    auto* process = ::OpenProcess (SYNCHRONIZE, FALSE, static_cast<DWORD> (pid));
    // Access denied shows that the process exists under other rights, so it counts as alive; EPERM
    // in the other branch means the same.
    if (process == nullptr)
        return ::GetLastError() == ERROR_ACCESS_DENIED;
    // A process handle becomes signalled at exit, so a zero wait that times out means it still
    // runs.
    const auto running = ::WaitForSingleObject (process, 0) == WAIT_TIMEOUT;
    ::CloseHandle (process);
    return running;
#else
    return ::kill (static_cast<pid_t> (pid), 0) == 0 || errno == EPERM;
#endif
}

std::string SyncRegistry::getChangeStamp() const
{
#if JUCE_WINDOWS
    if (!file.existsAsFile())
        return {};
    return std::to_string (file.getLastModificationTime().toMilliseconds()) + ":" + std::to_string (file.getSize());
#else
    struct stat status
    {
    };

    if (::stat (file.getFullPathName().toRawUTF8(), &status) != 0)
        return {};

    // Modified at 100 s and 5 ns, with inode 7 and 300 bytes, the stamp is "100.5:7:300".
    return std::to_string (status.st_mtim.tv_sec) + "." + std::to_string (status.st_mtim.tv_nsec) + ":"
           + std::to_string (status.st_ino) + ":" + std::to_string (status.st_size);
#endif
}

std::optional<juce::ValueTree> SyncRegistry::load() const
{
    // A missing file and a bad one must stay apart: add builds a new tree for the first and
    // refuses the second rather than overwrite it.
    if (!file.existsAsFile())
        return juce::ValueTree();

    // Any local program can write the file: the framework's own parser never finishes some inputs.
    const auto read = Core::Data::SafeXmlReader::readFile (file);

    if (read.root == nullptr)
        return std::nullopt;

    auto tree = juce::ValueTree::fromXml (*read.root);

    if (!tree.hasType (rootType))
        return std::nullopt;

    return tree;
}

bool SyncRegistry::write (const juce::ValueTree& tree) const
{
    const auto text = tree.toXmlString();
    file.getParentDirectory().createDirectory();

#if JUCE_WINDOWS
    return file.replaceWithText (text, false, false, "\n");
#else
    // Written beside the registry with the user's rights only, then moved over it whole.
    const auto temporary = file.getSiblingFile (file.getFileName() + ".new");
    ::unlink (temporary.getFullPathName().toRawUTF8());
    // The unlink clears a leftover from an interrupted write, which O_EXCL would refuse to open.
    // Creating the file anew also makes the 0600 mode count, as open ignores the mode for an
    // existing file.
    const auto handle = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

    if (handle < 0)
        return false;

    const auto utf8 = text.toStdString();
    const auto written = ::write (handle, utf8.data(), utf8.size());
    ::close (handle);

    // A short write counts as failure, so a truncated list does not replace the registry. The
    // rename stays inside one directory and swaps the file in one step.
    if (written != static_cast<ssize_t> (utf8.size())
        || ::rename (temporary.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) != 0)
    {
        ::unlink (temporary.getFullPathName().toRawUTF8());
        return false;
    }

    return true;
#endif
}

SyncRegistry::Contents SyncRegistry::toContents (const juce::ValueTree& tree)
{
    Contents contents;
    contents.leaderPort = static_cast<int> (tree.getProperty (leaderKey, -1));

    // Children of other types are skipped. A missing port reads as -1 and a missing pid as 0,
    // which isProcessAlive treats as running.
    for (const auto& child : tree)
        if (child.hasType (entryType))
            contents.entries.push_back (Entry {static_cast<int> (child.getProperty (portKey, -1)),
                                               child.getProperty (secretKey).toString(),
                                               static_cast<int> (child.getProperty (pidKey, 0))});

    return contents;
}

void SyncRegistry::dropEndedProcesses (juce::ValueTree& tree)
{
    // Runs backwards so that a removal does not shift the indices still to visit.
    for (int i = tree.getNumChildren(); --i >= 0;)
        if (!isProcessAlive (static_cast<int> (tree.getChild (i).getProperty (pidKey, 0))))
            tree.removeChild (i, nullptr);
}

bool SyncRegistry::add (const Entry& entry)
{
    const ScopedLock lock (lockFile);

    if (!lock.isLocked())
        return false;

    auto tree = load();

    if (!tree.has_value())
        return false;

    if (!tree->isValid())
    {
        tree = juce::ValueTree (rootType);
        tree->setProperty (leaderKey, -1, nullptr);
    }

    // Must come before the port search: the system may hand an ended instance's port to a new one,
    // and the stale entry with its old secret would otherwise keep the new entry out.
    dropEndedProcesses (*tree);

    for (const auto& child : *tree)
        if (static_cast<int> (child.getProperty (portKey, -1)) == entry.port)
            return write (*tree);

    juce::ValueTree child (entryType);
    child.setProperty (portKey, entry.port, nullptr);
    child.setProperty (secretKey, entry.secret, nullptr);
    child.setProperty (pidKey, entry.pid, nullptr);
    tree->appendChild (child, nullptr);
    return write (*tree);
}

bool SyncRegistry::remove (int port)
{
    const ScopedLock lock (lockFile);

    if (!lock.isLocked())
        return false;

    auto tree = load();

    if (!tree.has_value() || !tree->isValid())
        return false;

    for (int i = tree->getNumChildren(); --i >= 0;)
        if (static_cast<int> (tree->getChild (i).getProperty (portKey, -1)) == port)
            tree->removeChild (i, nullptr);

    dropEndedProcesses (*tree);

    // Ended processes are gone by now, so the last running instance to leave deletes the file even
    // if others crashed without removing themselves.
    if (tree->getNumChildren() == 0)
        return file.deleteFile();

    return write (*tree);
}

std::optional<SyncRegistry::Contents> SyncRegistry::read()
{
    const ScopedLock lock (lockFile);

    if (!lock.isLocked())
        return std::nullopt;

    const auto tree = load();

    if (!tree.has_value() || !tree->isValid())
        return std::nullopt;

    // Reading drops nothing, so entries of ended processes can still appear here until the next
    // write.
    return toContents (*tree);
}

bool SyncRegistry::setLeader (int port, std::optional<int> onlyIfLeaderIs)
{
    const ScopedLock lock (lockFile);

    if (!lock.isLocked())
        return false;

    auto tree = load();

    if (!tree.has_value() || !tree->isValid())
        return false;

    // Compared under the same lock as the write. If two instances both try to replace leader 5000
    // with their own port, the second finds the first one's port here and fails.
    if (onlyIfLeaderIs.has_value() && static_cast<int> (tree->getProperty (leaderKey, -1)) != *onlyIfLeaderIs)
        return false;

    tree->setProperty (leaderKey, port, nullptr);
    dropEndedProcesses (*tree);
    return write (*tree);
}

} // namespace Quorel::Sync
