#include "ui/arrange/ArrangerTrackViewComponent.h"

#include "sequencer/undo/ScopedTransaction.h"

#include "tests/ui/arrange/ArrangerGallery.h"

#include <benchmark/benchmark.h>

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

// An undo (or redo) of an edit that moved the clips of every track, with the views rebuilding
// their lanes from the track notifications.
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
}

BENCHMARK (BM_ArrangerView_rebuild)->Args ({16, 64})->Args ({64, 64})->Unit (benchmark::kMillisecond);

} // namespace
