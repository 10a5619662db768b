#include "WidgetGallery.h"

#include <benchmark/benchmark.h>

namespace
{

// Paints the whole gallery once into an image; run under a display (the alert window needs one).
void BM_Gallery_paint (benchmark::State& state)
{
    Quorel::UI::Testing::WidgetGallery gallery;
    juce::Image image (juce::Image::ARGB, gallery.getWidth(), gallery.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        gallery.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}

BENCHMARK (BM_Gallery_paint)->Unit (benchmark::kMillisecond);

} // namespace
