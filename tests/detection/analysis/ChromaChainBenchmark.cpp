#include "SyntheticSignals.h"
#include "detection/analysis/ChromaChain.h"

#include <benchmark/benchmark.h>

namespace Quorel::Core::Analysis::Dsp
{
namespace
{
// 60 s of a three-note chord with a bass note at 44.1 kHz, written in audio-callback-sized blocks and
// drained after each, as the analysis thread would. Reports how many times faster than real time it runs.
void BM_ChromaChain_process (benchmark::State& state)
{
    constexpr double rate = 44100.0;
    constexpr int seconds = 60, blockSize = 512;
    const auto samples =
        Testing::sines ({{65.41, 0.2}, {261.63, 0.2}, {329.63, 0.2}, {392.0, 0.2}, {784.0, 0.05}, {1318.5, 0.03}}, rate,
                        (int) rate * seconds);
    ChromaChain chain;
    ChromaFrame frame;
    int64_t frames = 0;

    for (auto _ : state)
    {
        chain.reset();

        for (size_t start = 0; start < samples.size(); start += blockSize)
        {
            chain.write (samples.data() + start, (int) std::min<size_t> (blockSize, samples.size() - start));

            while (chain.process (frame))
                ++frames;
        }

        benchmark::DoNotOptimize (frame);
    }

    state.counters["frames"] = benchmark::Counter ((double) frames / (double) state.iterations());
    state.counters["realtime_factor"] =
        benchmark::Counter ((double) seconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK (BM_ChromaChain_process)->Unit (benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace Quorel::Core::Analysis::Dsp
