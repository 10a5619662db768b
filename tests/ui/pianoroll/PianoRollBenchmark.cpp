#include "tests/ui/pianoroll/PianoRollGallery.h"

#include <benchmark/benchmark.h>

namespace
{
using Quorel::UI::Testing::PianoRollGallery;

// The whole editor at 1290 x 300 painted with every note of the clip in view.
void BM_PianoRoll_paint (benchmark::State& state)
{
    const int numNotes = (int) state.range (0);
    PianoRollGallery gallery (numNotes, std::max (1, numNotes / 40), true);
    juce::Image image (juce::Image::ARGB, PianoRollGallery::width, PianoRollGallery::height, true);

    for (auto _ : state)
    {
        gallery.paintInto (image);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}
BENCHMARK (BM_PianoRoll_paint)->Arg (40)->Arg (2000)->Unit (benchmark::kMillisecond);

// Moving the selected notes by one key (alternately up and down): the model edit, the rebuild of
// the boxes and a repaint of the editor.
void BM_PianoRoll_moveSelection (benchmark::State& state)
{
    const int numSelected = (int) state.range (0);
    PianoRollGallery gallery (numSelected, std::max (1, numSelected / 40), true);
    auto& grid = gallery.getGrid();
    auto& notes = gallery.getNoteSelection();

    for (const auto& box : grid.getNoteComponents())
        notes.addItem (box, false);

    juce::Image image (juce::Image::ARGB, PianoRollGallery::width, PianoRollGallery::height, true);
    bool up = true;

    for (auto _ : state)
    {
        grid.keyPressed (juce::KeyPress (up ? juce::KeyPress::upKey : juce::KeyPress::downKey));
        gallery.paintInto (image);
        up = !up;
    }
}
BENCHMARK (BM_PianoRoll_moveSelection)->Arg (500)->Arg (2000)->Unit (benchmark::kMillisecond);
} // namespace
