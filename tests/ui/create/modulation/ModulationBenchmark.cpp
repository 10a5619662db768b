#include "ui/create/modulation/ProgressionComponent.h"

#include "tests/ui/create/modulation/ModulationTestSupport.h"

#include <benchmark/benchmark.h>

namespace
{
using Quorel::UI::Testing::ModulationFixture;

// A key clicked on the circle with the main track holding the given number of one-bar chords: the
// Create sections rebuild the pathway, destination and carried rows, and the tool lays them out and
// paints at 1,160 x 456. The keys walk the circle's 24 scales. 16 chords is a song's progression,
// 128 the stress size.
void BM_ProgressionTool_setDestination (benchmark::State& state)
{
    ModulationFixture fixture;
    fixture.setBrowseScale ("C Major scale");
    const int chords[] = {0, 5, 7, 9};
    for (int i = 1; i < (int) state.range (0); ++i)
    {
        const int root = 48 + chords[i % 4];
        fixture.addMainChord ({root, root + 4, root + 7}, 4 * i);
    }

    Quorel::UI::Layout::ProgressionComponent tool (fixture.processor(), fixture.selection());
    tool.setBounds (0, 0, 1160, 456);
    tool.setVisible (true);
    juce::Image image (juce::Image::ARGB, tool.getWidth(), tool.getHeight(), true);
    int key = 0;

    for (auto _ : state)
    {
        key = (key + 1) % 24;
        tool.setDestinationKey (ModulationFixture::note ((key / 2 * 7) % 12), key % 2 == 1, false);
        tool.resized();
        juce::Graphics g (image);
        tool.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}

BENCHMARK (BM_ProgressionTool_setDestination)->Arg (16)->Arg (128)->Unit (benchmark::kMillisecond);

} // namespace
