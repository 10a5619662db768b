#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Project.h"
#include "sequencer/undo/UndoManager.h"
#include "theory/patterns/ExpressionSets.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <fstream>

namespace Quorel::Core::Sequencer
{
namespace
{

// Sizes of a session: tracks of clips of notes.
struct SessionSize
{
    int tracks;
    int clipsPerTrack;
    int notesPerClip;

    int notes() const noexcept { return tracks * clipsPerTrack * notesPerClip; }
};

constexpr SessionSize large {64, 200, 8};
constexpr SessionSize typical {16, 32, 8};

struct Session
{
    explicit Session (SessionSize sizeToBuild = large) : size (sizeToBuild)
    {
        constexpr auto quiet = ActionContext::allClear();
        auto arrangement = project.createArrangement ({"", "arrange", true, true}, quiet);

        for (int t = 0; t < size.tracks; ++t)
        {
            const auto track = arrangement->getTrack (
                arrangement->createTrack ({t == 0, "Track " + std::to_string (t), {}, false}, quiet));

            for (int c = 0; c < size.clipsPerTrack; ++c)
            {
                const auto clipUid = arrangement->createNoteSequenceClip ("Clip", false, quiet);
                auto& sequence = *arrangement->getClip (clipUid)->getNoteSequence();

                for (int n = 0; n < size.notesPerClip; ++n)
                    sequence.createNote (
                        {(std::uint8_t) (48 + (n * 5 + c) % 36), (std::uint8_t) (64 + n), n * 240.0, 240.0}, quiet);

                track->attachClip (clipUid, c * 1920.0, 1920.0, quiet);
            }
        }
    }

    SessionSize size;
    UndoManager undoManager {30000, 30};
    Data::ExpressionSets expressionSets;
    Project project {undoManager, expressionSets};
};

void setCounters (benchmark::State& state, const Session& session, size_t bytes)
{
    state.counters["bytes"] = (double) bytes;
    state.counters["notes"] = (double) session.size.notes();
}

/** Heap bytes in use, in every arena. */
double heapInUse()
{
    const auto info = mallinfo2();
    return (double) (info.uordblks + info.hblkhd);
}

/** Resident bytes of the process. */
double residentBytes()
{
    std::ifstream statm ("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE);
}

/** The process's memory at one moment. */
struct MemoryUse
{
    double resident = residentBytes();
    double heap = heapInUse();
};

/** The memory in use before the first read: taken once what building a session loads for good
    (the scale and pattern libraries) is loaded.
*/
MemoryUse beforeFirstRead()
{
    {
        const Session loadingTheLibraries ({1, 1, 1});
    }

    return {};
}

// The session written to the binary document and read back into a fresh project, as saving and
// restoring the plug-in state does. The framework calls the function more than once; what the
// process keeps is measured from before the first read to after the last call has dropped
// everything: the growth of the heap in use (live blocks, whatever caches hold), and of the
// resident set, which also counts the freed memory that the allocator keeps for reuse.
void roundTrip (benchmark::State& state, SessionSize size, const MemoryUse& before)
{
    size_t bytes = 0;

    {
        Session session (size);

        for (auto _ : state)
        {
            const auto binary = session.project.serialize().toBinary();
            bytes = binary.size();

            auto restoredHistory = std::make_unique<UndoManager> (30000, 30);
            auto restored = std::make_unique<Project> (*restoredHistory, session.expressionSets);
            restored->deserialize (SerializedData::fromBinary (binary))();
            benchmark::DoNotOptimize (restored->getArrangements().size());

            // The restored session would live on; taking it down is not part of the round trip.
            state.PauseTiming();
            restored.reset();
            restoredHistory.reset();
            state.ResumeTiming();
        }
    }

    const MemoryUse after;
    constexpr double megabyte = 1024.0 * 1024.0;
    state.counters["kept_after_drop_mb"] = (after.heap - before.heap) / megabyte;
    state.counters["rss_kept_after_drop_mb"] = (after.resident - before.resident) / megabyte;
    state.counters["bytes"] = (double) bytes;
    state.counters["notes"] = (double) size.notes();
}

void BM_Project_roundTrip (benchmark::State& state)
{
    static const auto before = beforeFirstRead();
    roundTrip (state, large, before);
}

void BM_Project_roundTripTypical (benchmark::State& state)
{
    static const auto before = beforeFirstRead();
    roundTrip (state, typical, before);
}

BENCHMARK (BM_Project_roundTrip)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Project_roundTripTypical)->Unit (benchmark::kMillisecond);

// The round trip's four steps apart; each includes freeing what it made but the restored project.
void BM_Project_serialize (benchmark::State& state)
{
    Session session;

    for (auto _ : state)
        benchmark::DoNotOptimize (session.project.serialize().size());
}

void BM_Project_toBinary (benchmark::State& state)
{
    Session session;
    const auto document = session.project.serialize();
    size_t bytes = 0;

    for (auto _ : state)
        bytes = document.toBinary().size();

    setCounters (state, session, bytes);
}

void BM_Project_fromBinary (benchmark::State& state)
{
    Session session;
    const auto binary = session.project.serialize().toBinary();

    for (auto _ : state)
        benchmark::DoNotOptimize (SerializedData::fromBinary (binary).size());

    setCounters (state, session, binary.size());
}

void BM_Project_deserialize (benchmark::State& state)
{
    Session session;
    const auto document = session.project.serialize();

    for (auto _ : state)
    {
        auto restoredHistory = std::make_unique<UndoManager> (30000, 30);
        auto restored = std::make_unique<Project> (*restoredHistory, session.expressionSets);
        restored->deserialize (document)();
        benchmark::DoNotOptimize (restored->getArrangements().size());

        state.PauseTiming();
        restored.reset();
        restoredHistory.reset();
        state.ResumeTiming();
    }
}

BENCHMARK (BM_Project_serialize)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Project_toBinary)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Project_fromBinary)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Project_deserialize)->Unit (benchmark::kMillisecond);

} // namespace
} // namespace Quorel::Core::Sequencer
