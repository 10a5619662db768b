#include "ui/arrange/MixersComponent.h"

#include "tests/support/BenchmarkSession.h"
#include "tests/ui/arrange/MixerTestSupport.h"

#include <benchmark/benchmark.h>

namespace
{

// A repaint of the whole mixer of a session with n user tracks (plus the master and the buses),
// each track with a hosted gain plug-in in its first insert slot: 16 tracks a large session, 64
// the stress size.
void BM_Mixer_paint (benchmark::State& state)
{
    Quorel::UI::Testing::MixerFixture fixture;
    auto& processor = fixture.processor();
    Quorel::Testing::fillBenchmarkSession (processor, (int) state.range (0), 4);

    for (const auto& track : fixture.main().getTracks())
        if (!track->isMaster())
            fixture.engineOf (track->getUid()).setInsertId (fixture.plugins.gainId(), 0);

    Quorel::UI::Utility::SelectedItem<std::shared_ptr<Quorel::Core::Sequencer::Track>> selectedTrack;
    Quorel::UI::Layout::MixersComponent mixer (processor, &selectedTrack);
    mixer.refreshChannels();
    mixer.setBounds (0, 0, mixer.getContentWidth(), 340);
    selectedTrack.setSelectedItem (fixture.main().getTracks().back());
    juce::Image image (juce::Image::ARGB, mixer.getWidth(), mixer.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        mixer.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelData());
    }
}

BENCHMARK (BM_Mixer_paint)->Arg (16)->Arg (64)->Unit (benchmark::kMillisecond);

} // namespace
