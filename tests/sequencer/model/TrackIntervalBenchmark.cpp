#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Project.h"
#include "sequencer/undo/UndoManager.h"
#include "theory/patterns/ExpressionSets.h"

#include <benchmark/benchmark.h>

namespace Quorel::Core::Sequencer
{
namespace
{

/** One lane of clipCount one-bar clips back to back, with notes of their own. */
struct Lane
{
    explicit Lane (int clipCount)
    {
        constexpr auto quiet = ActionContext::allClear();
        auto arrangement = project.createArrangement ({"", "arrange", true, true}, quiet);
        track = arrangement->getTrack (arrangement->createTrack ({false, "Lane", {}, false}, quiet));

        for (int c = 0; c < clipCount; ++c)
        {
            const auto clipUid = arrangement->createNoteSequenceClip ("Clip", false, quiet);
            auto& sequence = *arrangement->getClip (clipUid)->getNoteSequence();

            for (int n = 0; n < 4; ++n)
                sequence.createNote ({(std::uint8_t) (48 + (n * 5 + c) % 36), 100, n * 960.0, 960.0}, quiet);

            track->attachClip (clipUid, c * 3840.0, 3840.0, quiet);
        }
    }

    UndoManager undoManager {30000, 30};
    Data::ExpressionSets expressionSets;
    Project project {undoManager, expressionSets};
    std::shared_ptr<Track> track;
};

// The ripple of an insertion at the second bar: every later clip moves back a bar, recorded as
// the user's edit. Undoing it between runs is not timed.
void BM_Track_shiftClips (benchmark::State& state)
{
    Lane lane ((int) state.range (0));

    for (auto _ : state)
    {
        lane.track->shiftClipsFrom (3840.0, 3840.0, {});

        state.PauseTiming();
        lane.undoManager.undo();
        lane.undoManager.clearUndoHistory();
        state.ResumeTiming();
    }

    state.counters["clips"] = (double) state.range (0);
}

BENCHMARK (BM_Track_shiftClips)->Arg (500)->Arg (5000)->Unit (benchmark::kMillisecond);

} // namespace
} // namespace Quorel::Core::Sequencer
