#include "sequencer/Arrangement.h"
#include "sequencer/Project.h"
#include "sequencer/UndoManager.h"
#include "theory/ExpressionSets.h"

#include <benchmark/benchmark.h>

namespace Quorel::Core::Sequencer
{
namespace
{

// A large session (64 tracks of 200 clips of 8 notes) written to the binary document and read back
// into a fresh project, as saving and restoring the plug-in state does.
void BM_Project_roundTrip (benchmark::State& state)
{
    constexpr int numTracks = 64;
    constexpr int clipsPerTrack = 200;
    constexpr int notesPerClip = 8;
    constexpr auto quiet = ActionContext::allClear();

    UndoManager undoManager (30000, 30);
    Data::ExpressionSets expressionSets;
    Project project (undoManager, expressionSets);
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

    size_t bytes = 0;

    for (auto _ : state)
    {
        const auto binary = project.serialize().toBinary();
        bytes = binary.size();

        auto restoredHistory = std::make_unique<UndoManager> (30000, 30);
        auto restored = std::make_unique<Project> (*restoredHistory, expressionSets);
        restored->deserialize (SerializedData::fromBinary (binary))();
        benchmark::DoNotOptimize (restored->getArrangements().size());

        // The restored session would live on; taking it down is not part of the round trip.
        state.PauseTiming();
        restored.reset();
        restoredHistory.reset();
        state.ResumeTiming();
    }

    state.counters["bytes"] = (double) bytes;
    state.counters["notes"] = (double) (numTracks * clipsPerTrack * notesPerClip);
}

BENCHMARK (BM_Project_roundTrip)->Unit (benchmark::kMillisecond);

} // namespace
} // namespace Quorel::Core::Sequencer
