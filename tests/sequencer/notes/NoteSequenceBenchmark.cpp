#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Project.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/undo/UndoManager.h"
#include "theory/patterns/ExpressionSets.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace Quorel::Core::Sequencer;

// One undo in a history of 1,000 note edits on a sequence of 1,000 notes: the edit's kept copy is
// put back and the whole sequence recomputed. Each undone edit is redone untimed.
void BM_UndoManager_undo (benchmark::State& state)
{
    constexpr int noteCount = 1000;
    constexpr int editCount = 1000;

    UndoManager undoManager (30000, 30);
    Quorel::Core::Data::ExpressionSets expressionSets;
    Project project (undoManager, expressionSets);
    auto arrangement = project.createArrangement ({"", "arrange", true, true}, ActionContext::allClear());
    NoteSequence sequence (*arrangement, undoManager, {});

    {
        UndoManager::ScopedSuspend suspend (undoManager);

        for (int i = 0; i < noteCount; ++i)
            sequence.createNote ({(std::uint8_t) (36 + i % 60), 100, i * 240.0, 240.0}, {});
    }

    const auto notes = sequence.getSortedNotes();

    for (int i = 0; i < editCount; ++i)
        sequence.changeDelta (NoteSequence::NoteList {notes[(size_t) (i * 7) % notes.size()]}, 1, -1, 10.0, 0.0, {});

    for (auto _ : state)
    {
        undoManager.undo();

        state.PauseTiming();
        undoManager.redo();
        state.ResumeTiming();
    }
}

BENCHMARK (BM_UndoManager_undo)->Unit (benchmark::kMicrosecond);

} // namespace
