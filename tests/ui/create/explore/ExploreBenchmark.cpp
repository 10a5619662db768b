#include "processor/PluginAudioProcessor.h"
#include "ui/create/explore/ExploreComponent.h"

#include <benchmark/benchmark.h>

namespace
{
using Quorel::UI::Layout::ExploreComponent;

// One press of the mood combo's next arrow, as the user steps through the moods: the Explore row
// refilled with the next set's sixteen chords, the star's blocks rebuilt and laid out, the first
// chord selected (which sets the dynamic scale) and the whole section painted. Argument: the
// painting scale (1 is a normal screen, 2 the stress of a high-density one).
void BM_Explore_step (benchmark::State& state)
{
    Quorel::Plugin::PluginAudioProcessor processor (Quorel::Plugin::Edition::midi());
    ExploreComponent section (processor, &processor.getClipSelection());
    section.setBounds (0, 0, 1196, 520);
    const auto scale = (float) state.range (0);
    juce::Image image (juce::Image::ARGB, juce::roundToInt (1196 * scale), juce::roundToInt (520 * scale), true);
    auto& next = section.getMoodCombo().getNextButton();
    int clips = 0;

    for (auto _ : state)
    {
        next.onClick();
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            section.paintEntireComponent (g, true);
        }
        clips = section.getTrackView()->getTrackComponent().getNumClips();
        benchmark::DoNotOptimize (clips);
    }

    state.counters["blocks"] = (double) clips;
}
BENCHMARK (BM_Explore_step)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
} // namespace
