#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Project.h"
#include "sequencer/undo/UndoManager.h"
#include "theory/patterns/ExpressionSets.h"

#include <benchmark/benchmark.h>

namespace Quorel::Core::Sequencer
{
namespace
{

constexpr int numTracks = 64;
constexpr int clipsPerTrack = 200;
constexpr int notesPerClip = 8;

// A large session: 64 tracks of 200 clips of 8 notes.
struct LargeSession
{
    LargeSession()
    {
        constexpr auto quiet = ActionContext::allClear();
        auto arrangement = project.createArrangement ({"", "arrange", true, true}, quiet);

        for (int t = 0; t < numTracks; ++t)
        {
            const auto track = arrangement->getTrack (
                arrangement->createTrack ({t == 0, "Track " + std::to_string (t), {}, false}, quiet));

            for (int c = 0; c < clipsPerTrack; ++c)
            {
                const auto clipUid = arrangement->createNoteSequenceClip ("Clip", false, quiet);
                auto& sequence = *arrangement->getClip (clipUid)->getNoteSequence();

                for (int n = 0; n < notesPerClip; ++n)
                    sequence.createNote (
                        {(std::uint8_t) (48 + (n * 5 + c) % 36), (std::uint8_t) (64 + n), n * 240.0, 240.0}, quiet);

                track->attachClip (clipUid, c * 1920.0, 1920.0, quiet);
            }
        }
    }

    UndoManager undoManager {30000, 30};
    Data::ExpressionSets expressionSets;
    Project project {undoManager, expressionSets};
};

void setCounters (benchmark::State& state, size_t bytes)
{
    state.counters["bytes"] = (double) bytes;
    state.counters["notes"] = (double) (numTracks * clipsPerTrack * notesPerClip);
}

// The session written to the binary document and read back into a fresh project, as saving and
// restoring the plug-in state does.
void BM_Project_roundTrip (benchmark::State& state)
{
    LargeSession session;
    size_t bytes = 0;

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

    setCounters (state, bytes);
}

BENCHMARK (BM_Project_roundTrip)->Unit (benchmark::kMillisecond);

// The round trip's four steps apart; each includes freeing what it made but the restored project.
void BM_Project_serialize (benchmark::State& state)
{
    LargeSession session;

    for (auto _ : state)
        benchmark::DoNotOptimize (session.project.serialize().size());
}

void BM_Project_toBinary (benchmark::State& state)
{
    LargeSession session;
    const auto document = session.project.serialize();
    size_t bytes = 0;

    for (auto _ : state)
        bytes = document.toBinary().size();

    setCounters (state, bytes);
}

void BM_Project_fromBinary (benchmark::State& state)
{
    LargeSession session;
    const auto binary = session.project.serialize().toBinary();

    for (auto _ : state)
        benchmark::DoNotOptimize (SerializedData::fromBinary (binary).size());

    setCounters (state, binary.size());
}

void BM_Project_deserialize (benchmark::State& state)
{
    LargeSession session;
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
