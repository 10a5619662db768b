/*
 * Measures how long PerformanceBuilder::makeSequence takes to turn a set of held notes into an
 * arpeggiated sequence. The project, the arpeggio and the note list are built before the timed
 * loop, so their cost stays out of the result. The chord pointer outlives the iterations and is
 * passed to each call.
 */
#include "playback/live/PerformanceBuilder.h"
#include "sequencer/model/Project.h"
#include "sequencer/notes/Chord.h"
#include "sequencer/undo/UndoManager.h"
#include "theory/patterns/ExpressionSets.h"
#include "transforms/motion/Arpeggio.h"

#include <benchmark/benchmark.h>

namespace Quorel::Playback
{
namespace
{

/** The message thread's work for one played chord: the notes through a global up-down arpeggio of
    sixteenths over two octaves, into a sequence. The argument is the number of held notes. */
void BM_PerformanceBuilder_makeSequence (benchmark::State& state)
{
    using Core::Sequencer::Arpeggio::Transform;
    Core::Sequencer::UndoManager undoManager {30000, 30};
    Core::Data::ExpressionSets expressionSets;
    Core::Sequencer::Project project {undoManager, expressionSets};
    const auto uid = project.createGlobalTransform<Transform> (Core::Sequencer::ActionContext::allClear(),
                                                               Core::Sequencer::Arpeggio::PatternType::upDown,
                                                               Core::Sequencer::Arpeggio::StepSize::sixteenth);
    const auto arpeggio = project.getTransformAs<Transform> (uid).lock();
    arpeggio->getProperties().set (Transform::octaveRangeKey, 2, Core::Sequencer::ActionContext::allClear());

    PerformanceBuilder::NoteList notes;
    // The remainder keeps keys within MIDI's 0 to 127; the largest argument, 128, holds each key
    // once.
    for (int n = 0; n < state.range (0); ++n)
        notes.set (n % 128, 100);

    std::shared_ptr<Core::Sequencer::Chord> chord;
    long events = 0;
    for (auto _ : state)
    {
        const auto sequence = PerformanceBuilder::makeSequence (*arpeggio, notes, chord);
        events += sequence != nullptr ? sequence->getNumEvents() : 0;
        benchmark::DoNotOptimize (sequence);
    }
    // kAvgIterations divides the total by the iterations, so the counter shows events per
    // sequence: 1000 iterations of 96 events report 96.
    state.counters["events"] = benchmark::Counter ((double) events, benchmark::Counter::kAvgIterations);
}

BENCHMARK (BM_PerformanceBuilder_makeSequence)->Arg (3)->Arg (8)->Arg (128)->Unit (benchmark::kMicrosecond);

} // namespace
} // namespace Quorel::Playback
