#include "tests/processor/export/ExportFixture.h"

#include <benchmark/benchmark.h>

namespace
{
using Quorel::Testing::ExportFixture;

// A WAV export at 48 kHz of tracks of chord clips, one chord a bar, through the built-in sampler:
// 4 tracks of 32 bars as a song, and 8 tracks of 128 bars as the stress size. realtime_factor is
// the length of the rendered audio over the wall time of the whole export, written file included.
void BM_Export_wav (benchmark::State& state)
{
    const int tracks = (int) state.range (0), bars = (int) state.range (1);
    if (!ExportFixture::ensureSounds())
    {
        state.SkipWithError ("the sampler's sound bank could not be rendered");
        return;
    }

    ExportFixture fixture;
    const std::vector<std::vector<int>> progression {{48, 52, 55}, {53, 57, 60}, {55, 59, 62}, {57, 60, 64}};
    for (int t = 0; t < tracks; ++t)
    {
        auto track = fixture.addSamplerTrack (-12.0f);
        for (int bar = 0; bar < bars; ++bar)
        {
            auto keys = progression[(size_t) ((bar + t) % 4)];
            for (auto& key : keys)
                key += 12 * (t % 2);
            fixture.addChord (*track, bar * ExportFixture::ticksPerBar, ExportFixture::ticksPerBar, keys);
        }
    }
    if (!fixture.waitForSounds())
    {
        state.SkipWithError ("the sampler did not load its sounds");
        return;
    }

    const juce::TemporaryFile file (".wav");
    const double seconds = bars * 2.0; // 120 bpm in 4/4
    double wallSeconds = 0.0;

    for (auto _ : state)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        if (!fixture.exportAndWait ({file.getFile(), 24, 48000.0, false, false}, 600000)
            || fixture.result != Quorel::Plugin::ExportThread::Result::written)
        {
            state.SkipWithError ("the export failed");
            return;
        }
        wallSeconds += (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    }

    state.counters["realtime_factor"] = seconds * (double) state.iterations() / wallSeconds;
    state.counters["tracks"] = tracks;
    state.counters["bars"] = bars;
}
BENCHMARK (BM_Export_wav)->Args ({4, 32})->Args ({8, 128})->Unit (benchmark::kMillisecond)->UseRealTime();

} // namespace
