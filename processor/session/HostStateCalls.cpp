#include "processor/session/HostStateCalls.h"

#include "processor/parameters/ParameterManager.h"
#include "theory/content/UntrustedValueTree.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>

namespace Quorel::Plugin
{
namespace
{
constexpr const char* hostParameterType = "PARAM";

/** The message thread, or a thread holding it. */
bool holdsMessageThread()
{
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    return messages == nullptr || messages->currentThreadHasLockedMessageManager();
}

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

/** Whether every parameter holds the value the tree gives it, as a restore that changed none of them
    leaves them; a tree lacking one is not. */
bool holdsTheParametersOf (const juce::ValueTree& state, const Core::Parameters::ParameterManager& parameters)
{
    int found = 0;
    for (const auto& child : state)
    {
        juce::String id;
        juce::var value;
        if (child.hasType (hostParameterType))
        {
            id = child.getProperty ("id").toString();
            value = child.getProperty ("value");
        }
        else if (child.hasType (Core::Parameters::ParameterManager::hiddenParamType))
        {
            id = child.getProperty (Core::Parameters::ParameterManager::hiddenParamNameProperty).toString();
            value = child.getProperty (Core::Parameters::ParameterManager::hiddenParamValueProperty);
        }
        else
        {
            continue;
        }

        // A value comes back through its normalised form, a rounding away.
        const auto given = static_cast<double> (value), held = static_cast<double> (parameters.getValue (id));
        if (!(std::abs (given - held) <= 1.0e-6 * juce::jmax (1.0, std::abs (given))))
            return false;
        ++found;
    }
    return found == parameters.getParameterIds().size();
}
} // namespace

HostStateCalls::PackedBlob HostStateCalls::PackedBlob::pack (const juce::MemoryBlock& blob)
{
    PackedBlob result;
    result.size = blob.getSize();
    {
        // The fastest level: the kept session is written again after every change.
        juce::MemoryOutputStream out (result.packed, false);
        juce::GZIPCompressorOutputStream zip (out, 1);
        zip.write (blob.getData(), blob.getSize());
    }
    return result;
}

void HostStateCalls::PackedBlob::appendTo (juce::MemoryBlock& destination) const
{
    const auto start = destination.getSize();
    destination.setSize (start + size);
    juce::MemoryInputStream in (packed, false);
    juce::GZIPDecompressorInputStream unzip (&in, false, juce::GZIPDecompressorInputStream::zlibFormat,
                                             static_cast<juce::int64> (size));
    auto* const target = static_cast<char*> (destination.getData()) + start;
    size_t done = 0;
    while (done < size)
    {
        const auto chunk = static_cast<int> (juce::jmin<size_t> (size - done, 1 << 30));
        const auto got = unzip.read (target + done, chunk);
        if (got <= 0)
            break;
        done += static_cast<size_t> (got);
    }
    destination.setSize (start + done);
}

HostStateCalls::Inside::Inside (Shared& s, std::unique_lock<std::mutex>& h) : shared (s), hold (h), entered (!s.closing)
{
    if (entered)
        ++shared.callsInside;
}

HostStateCalls::Inside::~Inside()
{
    if (!entered)
        return;
    if (!hold.owns_lock())
        hold.lock();
    --shared.callsInside;
    shared.changed.notify_all();
}

HostStateCalls::HostStateCalls (Session sessionToUse) : session (std::move (sessionToUse)) {}

HostStateCalls::~HostStateCalls() { close(); }

void HostStateCalls::start (const juce::MemoryBlock& written, bool keep)
{
    {
        auto packed = PackedBlob::pack (written);
        const std::lock_guard<std::mutex> hold (shared->lock);
        shared->kept = std::move (packed);
        shared->keptHostChanges = session.hostChanges();
        shared->keptModelEdits = session.modelEdits();
    }
    keptUncounted = session.uncountedState();
    keeping = keep;
    if (keeping)
        startTimer (keepTickMs);
}

void HostStateCalls::close()
{
    stopTimer();
    std::unique_lock<std::mutex> hold (shared->lock);
    shared->closing = true;
    shared->changed.notify_all();
    // A host thread inside a call leaves it without the message thread; none waits on it any more.
    shared->changed.wait_for (hold, std::chrono::milliseconds (hostWaitMs),
                              [this] { return shared->callsInside == 0; });
}

int HostStateCalls::getKeptWrites() const
{
    const std::lock_guard<std::mutex> hold (shared->lock);
    return shared->keptWrites;
}

int HostStateCalls::getCallsInside() const
{
    const std::lock_guard<std::mutex> hold (shared->lock);
    return shared->callsInside;
}

bool HostStateCalls::unchangedSinceKept() const
{
    return !shared->keptStale && shared->keptHostChanges == session.hostChanges()
           && shared->keptModelEdits == session.modelEdits();
}

//==============================================================================
void HostStateCalls::save (juce::MemoryBlock& destination)
{
    if (holdsMessageThread())
    {
        saveHere (destination);
        return;
    }

    // Everything below reaches this object only while the call is counted inside, which close waits
    // for; the posted message reaches it only while not closing.
    const auto state = shared;
    std::unique_lock<std::mutex> hold (state->lock);
    const Inside inside (*state, hold);
    // The packed copy is small; the message thread need not wait while it is unpacked.
    const auto appendKept = [&]
    {
        const auto kept = state->kept;
        hold.unlock();
        kept.appendTo (destination);
    };
    if (!inside.entered)
    {
        appendKept();
        return;
    }

    if (state->restorePending)
    {
        const auto pending = pendingSession (hold);
        destination.append (pending.getData(), pending.getSize());
        return;
    }

    if (unchangedSinceKept())
    {
        appendKept();
        return;
    }

    auto wait = std::make_shared<CallWait>();
    hold.unlock();
    const bool posted = juce::MessageManager::callAsync (
        [this, state, wait]
        {
            {
                const std::lock_guard<std::mutex> guard (state->lock);
                if (wait->abandoned || state->closing)
                    return;
                wait->started = true;
            }
            juce::MemoryBlock written;
            saveHere (written);
            const std::lock_guard<std::mutex> guard (state->lock);
            wait->result = std::move (written);
            wait->finished = true;
            state->changed.notify_all();
        });
    hold.lock();

    if (posted)
        state->changed.wait_for (hold, std::chrono::milliseconds (hostWaitMs),
                                 [&] { return wait->finished || state->closing; });
    wait->abandoned = true;

    if (wait->finished && wait->result.getSize() > 0)
        destination.append (wait->result.getData(), wait->result.getSize());
    else if (state->restorePending)
    {
        const auto pending = pendingSession (hold);
        destination.append (pending.getData(), pending.getSize());
    }
    else
        appendKept();
}

void HostStateCalls::saveHere (juce::MemoryBlock& destination)
{
    {
        std::unique_lock<std::mutex> hold (shared->lock);
        if (shared->restorePending)
        {
            const auto pending = pendingSession (hold);
            destination.append (pending.getData(), pending.getSize());
            return;
        }
    }

    // Whatever waits for a message was set going by a change counted since the kept session was
    // written, since the write delivers what waits; so an unchanged session has nothing waiting.
    bool unchanged = false;
    {
        const std::lock_guard<std::mutex> hold (shared->lock);
        unchanged = unchangedSinceKept();
    }
    auto uncounted = session.uncountedState();
    if (unchanged && uncounted.isEquivalentTo (keptUncounted))
    {
        std::unique_lock<std::mutex> hold (shared->lock);
        const auto kept = shared->kept;
        hold.unlock();
        kept.appendTo (destination);
        return;
    }

    // A host thread's change made during the write is in it or counted after it; the models are
    // edited on this thread only, so the edits the write itself makes are in it.
    const auto hostChanges = session.hostChanges();
    juce::MemoryBlock written;
    session.write (written);
    const auto modelEdits = session.modelEdits();
    if (written.isEmpty())
        return;

    keptUncounted = std::move (uncounted);
    {
        auto packed = PackedBlob::pack (written);
        const std::lock_guard<std::mutex> hold (shared->lock);
        shared->kept = std::move (packed);
        shared->keptHostChanges = hostChanges;
        shared->keptModelEdits = modelEdits;
        shared->keptStale = false;
        ++shared->keptWrites;
    }
    destination.append (written.getData(), written.getSize());
}

void HostStateCalls::timerCallback()
{
    {
        const std::lock_guard<std::mutex> hold (shared->lock);
        // The restore writes the kept session once it has run.
        if (shared->restorePending || shared->closing)
            return;
    }
    if (nowMs() < nextWriteMs)
        return;

    bool changed = false;
    {
        const std::lock_guard<std::mutex> hold (shared->lock);
        changed = !unchangedSinceKept();
    }
    if (!changed && !session.uncountedState().isEquivalentTo (keptUncounted))
    {
        changed = true;
        const std::lock_guard<std::mutex> hold (shared->lock);
        shared->keptStale = true;
    }
    if (!changed)
        return;

    // At most a tenth of the message thread's time, however large the session.
    const auto started = nowMs();
    juce::MemoryBlock unused;
    saveHere (unused);
    const auto finished = nowMs();
    nextWriteMs = finished + 9.0 * (finished - started);
}

//==============================================================================
void HostStateCalls::restore (const void* data, int sizeInBytes, bool now, bool resetting)
{
    if (data == nullptr || sizeInBytes < static_cast<int> (headerSize)
        || std::memcmp (data, session.header, headerSize) != 0)
        return;

    const juce::MemoryBlock tree (static_cast<const char*> (data) + headerSize,
                                  static_cast<size_t> (sizeInBytes) - headerSize);
    const bool here = now && holdsMessageThread();
    const bool fromHostThread = now && !here;

    const auto state = shared;
    std::unique_lock<std::mutex> hold (state->lock);
    if (state->closing)
        return;
    const auto id = ++state->latestRestore;
    state->restorePending = true;
    state->pendingBlob.replaceAll (data, static_cast<size_t> (sizeInBytes));
    state->pendingResetting = resetting;
    state->hostValues.clear();

    if (here)
    {
        hold.unlock();
        runRestore (id, tree, resetting);
        return;
    }

    const Inside inside (*state, hold);
    auto wait = std::make_shared<CallWait>();
    hold.unlock();
    const bool posted = juce::MessageManager::callAsync (
        [this, state, wait, id, tree, resetting]
        {
            {
                std::unique_lock<std::mutex> guard (state->lock);
                if (state->closing)
                    return;
                wait->started = true;
                state->changed.notify_all();
                // The host thread that gave up on this message sets the host parameters first.
                state->changed.wait_for (guard, std::chrono::milliseconds (hostWaitMs),
                                         [&] { return !wait->hostSetsParameters || wait->parametersSet; });
            }
            runRestore (id, tree, resetting);
            const std::lock_guard<std::mutex> guard (state->lock);
            wait->finished = true;
            state->changed.notify_all();
        });
    hold.lock();

    if (!posted)
    {
        if (state->latestRestore == id)
            state->restorePending = false;
        return;
    }
    if (!fromHostThread)
        return;

    state->changed.wait_for (hold, std::chrono::milliseconds (restoreWaitMs),
                             [&] { return wait->started || state->closing; });
    if (state->closing)
        return;
    if (wait->started)
    {
        state->changed.wait_for (hold, std::chrono::milliseconds (hostWaitMs),
                                 [&] { return wait->finished || state->closing; });
        return;
    }

    // The message thread is held up: the host reads its parameters as restored all the same.
    wait->hostSetsParameters = true;
    hold.unlock();
    auto values = setHostParameters (tree);
    hold.lock();
    if (state->latestRestore == id)
        state->hostValues = std::move (values);
    wait->parametersSet = true;
    state->changed.notify_all();
}

void HostStateCalls::runQueuedRestore()
{
    if (!holdsMessageThread())
        return;

    std::unique_lock<std::mutex> hold (shared->lock);
    // A host thread inside may still be setting the restore's host parameters; its message runs it.
    if (shared->closing || !shared->restorePending || shared->callsInside > 0)
        return;
    const auto id = shared->latestRestore;
    const juce::MemoryBlock tree (static_cast<const char*> (shared->pendingBlob.getData()) + headerSize,
                                  shared->pendingBlob.getSize() - headerSize);
    const bool resetting = shared->pendingResetting;
    hold.unlock();
    runRestore (id, tree, resetting);
}

void HostStateCalls::runRestore (std::uint64_t id, const juce::MemoryBlock& tree, bool resetting)
{
    std::map<juce::String, float> hostEdits;
    {
        const std::lock_guard<std::mutex> hold (shared->lock);
        // A later restore replaces this one; a queued one run early is not run again.
        if (id != shared->latestRestore || !shared->restorePending)
            return;
        for (const auto& [parameterId, value] : shared->hostValues)
            if (const auto current = session.parameters.getValue (parameterId); current != value)
                hostEdits.emplace (parameterId, current);
    }

    session.restore (tree, resetting);
    // What the host set after its restore had returned stands over the restored value.
    for (const auto& [parameterId, value] : hostEdits)
        session.parameters.setParameterValue (parameterId, value, true);

    // A restore that set a value of its own (the host's tempo, a value held to its range, the
    // preferences of a new session) made another session than the one given.
    const auto asGiven =
        hostEdits.empty()
        && holdsTheParametersOf (Core::Data::UntrustedValueTree::read (tree.getData(), tree.getSize(), "Plug-in state"),
                                 session.parameters);

    {
        const std::lock_guard<std::mutex> hold (shared->lock);
        if (id != shared->latestRestore)
            return;
        shared->restorePending = false;
        shared->hostValues.clear();
        // The restored session stands as given until something changes after it: a save right after a
        // restore gives the blob restored, byte for byte, whatever ran between.
        if (asGiven)
        {
            shared->kept = PackedBlob::pack (shared->pendingBlob);
            shared->keptHostChanges = session.hostChanges();
            shared->keptModelEdits = session.modelEdits();
            shared->keptStale = false;
        }
        shared->pendingBlob.reset();
    }
    if (asGiven)
    {
        keptUncounted = session.uncountedState();
        return;
    }
    juce::MemoryBlock unused;
    saveHere (unused);
}

std::map<juce::String, float> HostStateCalls::setHostParameters (const juce::MemoryBlock& tree)
{
    std::map<juce::String, float> values;
    const auto state = Core::Data::UntrustedValueTree::read (tree.getData(), tree.getSize(), "Plug-in state");
    if (!state.isValid() || !state.hasType (session.treeType))
        return values;

    auto& parameters = session.parameters;
    for (const auto& child : state)
    {
        if (!child.hasType (hostParameterType))
            continue;
        const auto parameterId = child.getProperty ("id").toString();
        if (parameters.getHostParameter (parameterId) == nullptr)
            continue;
        parameters.setParameterValue (parameterId, static_cast<float> (child.getProperty ("value")), false);
        values.emplace (parameterId, parameters.getValue (parameterId));
    }
    return values;
}

juce::MemoryBlock HostStateCalls::pendingSession (std::unique_lock<std::mutex>& hold) const
{
    auto blob = shared->pendingBlob;
    const auto values = shared->hostValues;
    hold.unlock();

    std::map<juce::String, float> edits;
    for (const auto& [parameterId, value] : values)
        if (const auto current = session.parameters.getValue (parameterId); current != value)
            edits.emplace (parameterId, current);

    if (!edits.empty() && blob.getSize() > headerSize)
    {
        auto state = Core::Data::UntrustedValueTree::read (static_cast<const char*> (blob.getData()) + headerSize,
                                                           blob.getSize() - headerSize, "Plug-in state");
        for (const auto& [parameterId, value] : edits)
            state.getChildWithProperty ("id", parameterId).setProperty ("value", value, nullptr);
        juce::MemoryOutputStream stream;
        stream.write (session.header, headerSize);
        state.writeToStream (stream);
        blob = stream.getMemoryBlock();
    }

    hold.lock();
    return blob;
}

} // namespace Quorel::Plugin
