#include "ui/arrange/ArrangerTrackViewComponent.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/undo/ScopedTransaction.h"

#include "tests/ui/arrange/ArrangerGallery.h"

#include "tests/support/GrowthShapes.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
using Quorel::Core::Sequencer::ActionContext;

// A repaint of the arranger's visible 1,290 x 400 area with tracks x clips of one bar each
// (16 x 64 a large session; 64 x 64 the stress size).
void BM_ArrangerView_paint (benchmark::State& state)
{
    Quorel::UI::Testing::ArrangerGallery gallery;
    gallery.fill ((int) state.range (0), (int) state.range (1));
    auto& view = gallery.getView();
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        view.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}

BENCHMARK (BM_ArrangerView_paint)->Args ({16, 64})->Args ({64, 64})->Unit (benchmark::kMillisecond);

/** How often the transforms of every clip of the arrangement have run. */
std::uint64_t reapplicationsOf (const Quorel::Core::Sequencer::Arrangement& arrangement)
{
    std::uint64_t total = 0;

    for (const auto& [uid, clip] : arrangement.getClips())
        if (const auto* sequence = clip->getNoteSequence())
            total += sequence->getReapplicationCount();

    return total;
}

// An undo (or redo) of an edit that moved the clips of every track, with the views rebuilding
// their lanes from the track notifications, grown by tracks (4 to 256 tracks of 64 clips) and by
// song length (16 tracks of 16 to 1,024 clips): 256 to 16,384 clips. The time per clip should
// stay flat both ways.
void BM_ArrangerView_rebuild (benchmark::State& state)
{
    Quorel::UI::Testing::ArrangerGallery gallery;
    gallery.fill ((int) state.range (0), (int) state.range (1));
    auto& processor = gallery.getProcessor();
    auto& main = *processor.getMainArrangement();
    {
        const Quorel::Core::Sequencer::ScopedTransaction transaction (processor.getUndoManager(), "Move All");

        for (const auto& track : main.getTracks())
            for (const auto uid : track->getClipUids())
                track->setClipStart (uid, track->getClipStart (uid) + 960.0, ActionContext {});
    }

    bool undone = false;
    const auto reapplicationsBefore = reapplicationsOf (main);

    for (auto _ : state)
    {
        undone = !undone;

        if (undone)
            processor.getUndoManager().undo();
        else
            processor.getUndoManager().redo();

        // What the message loop runs before the next paint.
        gallery.getView().getMasterContentList().handleUpdateNowIfNeeded();
        gallery.getView().getSlaveContentList().handleUpdateNowIfNeeded();
        benchmark::DoNotOptimize (gallery.getView().getContentWidth());
    }

    const auto clips = (double) main.getClips().size();
    state.counters["clips"] = clips;
    state.counters["perClip"] =
        benchmark::Counter (clips, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["reapplications"] = benchmark::Counter ((double) (reapplicationsOf (main) - reapplicationsBefore),
                                                           benchmark::Counter::kAvgIterations);
}

BENCHMARK (BM_ArrangerView_rebuild)->Apply (Quorel::Testing::growByTracksAndLength)->Unit (benchmark::kMillisecond);

} // namespace
