#include "ui/arrange/ArrangeComponent.h"

#include "processor/parameters/ProcessorParameters.h"

#include "tests/support/BenchmarkSession.h"
#include "tests/ui/widgets/PreviewProcessor.h"

#include <benchmark/benchmark.h>

namespace
{

// Opening the Arrange page as the editor does: build and load it, lay it out and paint it once,
// for tracks x clips of eight notes (16 x 32 a large session, 64 x 32 the stress size), in the
// mixer mode the page opens in by default.
void BM_ArrangePage_open (benchmark::State& state)
{
    Quorel::UI::Testing::PreviewProcessor preview;
    auto& processor = *preview.processor;
    Quorel::Testing::fillBenchmarkSession (processor, (int) state.range (0), (int) state.range (1));
    juce::Image image (juce::Image::ARGB, 1292, 700, true);

    for (auto _ : state)
    {
        Quorel::UI::Layout::ArrangeComponent page (processor);
        page.restoring = true;
        page.load();
        page.restoring = false;
        page.setBounds (0, 0, image.getWidth(), image.getHeight());
        {
            juce::Graphics g (image);
            page.paintEntireComponent (g, true);
        }
        benchmark::DoNotOptimize (image.getPixelData());
        page.unload();
    }
}

BENCHMARK (BM_ArrangePage_open)->Args ({16, 32})->Args ({64, 32})->Unit (benchmark::kMillisecond);

} // namespace
