#include "sequencer/undo/UndoManager.h"
#include "ui/timeline/TrackComponent.h"
#include "ui/timeline/TrackViewComponent.h"

#include "tests/ui/timeline/TrackViewGallery.h"
#include "tests/ui/widgets/PreviewProcessor.h"

#include "tests/support/GrowthShapes.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using Quorel::Core::Sequencer::ActionContext;

juce::MouseEvent pressOn (juce::Component& component, juce::Point<float> position, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                             &component, now, position, now, 1, dragged);
}

// The main track of a session (64 one-bar chords) scrolled by one view width and repainted at
// 1,290 x 60; 256 clips is the stress size.
void BM_TrackView_scroll (benchmark::State& state)
{
    Quorel::UI::Testing::TrackViewGallery gallery;
    gallery.fillTrack ((int) state.range (0));
    auto& view = gallery.getView();
    auto& viewport = *view.getViewport();
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    const auto maximum = std::max (1, view.getTrackComponent()->getWidth() - view.getWidth());
    int x = 0;

    for (auto _ : state)
    {
        x = (x + view.getWidth()) % maximum;
        viewport.setViewPosition (x, 0);
        juce::Graphics g (image);
        view.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}

BENCHMARK (BM_TrackView_scroll)->Arg (64)->Arg (256)->Unit (benchmark::kMillisecond);

// One drag step of a right edge while every clip of the given tracks is selected: every selected
// clip is resized in the one open gesture. Grown by tracks (4 to 256 tracks of 64 clips, the first
// of them the lane dragged on) and by song length (one track of 256 to 16,384 clips).
void BM_TrackLane_resizeClips (benchmark::State& state)
{
    Quorel::UI::Testing::PreviewProcessor preview;
    auto& processor = *preview.processor;
    auto& main = *processor.getMainArrangement();
    const auto keys = main.getTrack (preview.keysUid);
    auto& selection = processor.getClipSelection();
    std::vector<std::shared_ptr<Quorel::Core::Sequencer::Track>> tracks {keys};

    while ((int) tracks.size() < (int) state.range (0))
        tracks.push_back (main.getTrack (
            main.createTrack ({false, "Keys " + std::to_string (tracks.size())}, ActionContext::allClear())));

    {
        // Filled as a restore is: each lane's MIDI is made once, not once per clip placed.
        const Quorel::Core::Sequencer::UndoManager::ScopedBatch batch (processor.getUndoManager());

        for (const auto& track : tracks)
            for (int i = 0; i < (int) state.range (1); ++i)
            {
                const auto uid = main.createClip ({Quorel::Core::Sequencer::Clip::noteSequenceContent, "clip"},
                                                  {false, false}, ActionContext::allClear());
                main.getClip (uid)->getNoteSequence()->createNote ({60, 100, 0.0, 960.0}, {false, true, true, false});
                track->attachClip (uid, 3.0 * 3840.0 * i, 3840.0, ActionContext::notifyOnly());
                selection.addItem (main.getClip (uid), false);
            }
    }

    Quorel::UI::Base::TrackViewComponent view (processor, keys, &selection, 0.0f, false);
    view.setBounds (0, 0, 1290, 60);
    auto& lane = *view.getTrackComponent();
    auto& handle = lane.getClipComponents().front()->getRightResizer();
    lane.mouseDown (pressOn (handle, {0.0f, 10.0f}, false));
    const auto x0 = (float) lane.getLocalPoint (&handle, juce::Point<int>()).x;
    bool out = false;

    for (auto _ : state)
    {
        out = !out;
        lane.mouseDrag (pressOn (lane, {x0 + (out ? 80.0f : 0.0f), 10.0f}, true));
    }

    lane.mouseUp (pressOn (handle, {0.0f, 10.0f}, true));
    selection.clearSelection (false);

    const auto clips = (double) (state.range (0) * state.range (1));
    state.counters["clips"] = clips;
    state.counters["perClip"] =
        benchmark::Counter (clips, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// By tracks, and one lane grown by song length.
BENCHMARK (BM_TrackLane_resizeClips)
    ->Args ({1, 8})
    ->Args ({1, 64})
    ->Apply (Quorel::Testing::growByTracks)
    ->Args ({1, 256})
    ->Args ({1, 1024})
    ->Args ({1, 4096})
    ->Args ({1, 16384})
    ->Unit (benchmark::kMillisecond);

} // namespace
