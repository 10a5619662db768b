#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/undo/UndoManager.h"
#include "theory/patterns/ExpressionSets.h"
#include "transforms/core/TransformFactory.h"
#include "transforms/modifiers/Timing.h"

#include <benchmark/benchmark.h>

namespace Quorel::Core::Sequencer
{
namespace
{
using Transforms::Modifiers::Timing;

/** Tracks of clips of eight notes; every clip runs its master transform and two timing modifiers. */
struct TransformedSession
{
    TransformedSession (int tracks, int clipsPerTrack)
    {
        constexpr auto quiet = ActionContext::allClear();
        project.setTransformMaker (makeTransform);
        auto arrangement = project.createArrangement ({"", "arrange", true, true}, quiet);

        for (int t = 0; t < tracks; ++t)
        {
            const auto track = arrangement->getTrack (
                arrangement->createTrack ({t == 0, "Track " + std::to_string (t), {}, false}, quiet));

            for (int c = 0; c < clipsPerTrack; ++c)
            {
                const auto clipUid = arrangement->createNoteSequenceClip ("Clip", false, quiet);
                auto& sequence = *arrangement->getClip (clipUid)->getNoteSequence();

                for (int n = 0; n < 8; ++n)
                    sequence.createNote (
                        {(std::uint8_t) (48 + (n * 5 + c) % 36), (std::uint8_t) (64 + n), n * 480.0, 480.0}, quiet);

                track->attachClip (clipUid, c * 3840.0, 3840.0, quiet);

                const auto thinning = project.createTransform<Timing> (true, quiet);
                project.getTransform (thinning).lock()->getProperties().set<int> (Timing::densityKey, -2, quiet);
                const auto rotation = project.createTransform<Timing> (true, quiet);
                project.getTransform (rotation).lock()->getProperties().set<int> (Timing::rotateIncrementKey, 1, quiet);
                sequence.attachTransform (thinning, quiet);
                sequence.attachTransform (rotation, quiet);
            }
        }

        arrangementUid = arrangement->getUid();
    }

    UndoManager undoManager {30000, 30};
    Data::ExpressionSets expressionSets;
    Project project {undoManager, expressionSets};
    unsigned int arrangementUid = 0;
};

// From the Base64 text of the saved state to a model whose chains are linked and master transforms bound.
void BM_Project_restoreWithTransforms (benchmark::State& state)
{
    TransformedSession session (16, 32);
    const auto text = SerializedData::toBase64 (session.project.serialize().toBinary());

    for (auto _ : state)
    {
        auto history = std::make_unique<UndoManager> (30000, 30);
        auto restored = std::make_unique<Project> (*history, session.expressionSets);
        restored->setTransformMaker (makeTransform);
        restored->deserialize (SerializedData::fromString (text))();
        benchmark::DoNotOptimize (restored->getTransforms().size());

        state.PauseTiming();
        restored.reset();
        history.reset();
        state.ResumeTiming();
    }

    state.counters["transforms"] = (double) session.project.getTransforms().size();
}

// One track of 64 clips rendered through their chains into a MIDI sequence.
void BM_Track_renderTransformed (benchmark::State& state)
{
    TransformedSession session (2, 64);
    const auto track = session.project.getArrangement (session.arrangementUid)->getTracks().back();

    for (auto _ : state)
    {
        juce::MidiMessageSequence midi;
        track->addToMidiSequence (midi, 1.0f, 0.0, 64 * 3840.0);
        benchmark::DoNotOptimize (midi.getNumEvents());
    }
}

BENCHMARK (BM_Project_restoreWithTransforms)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Track_renderTransformed)->Unit (benchmark::kMillisecond);

} // namespace
} // namespace Quorel::Core::Sequencer
