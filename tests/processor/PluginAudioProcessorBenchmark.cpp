#include "processor/PluginAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using Quorel::Plugin::Edition;
using Quorel::Plugin::PluginAudioProcessor;

// The first iteration pays for the process-wide tables; the benchmark's own repetitions show the
// cost of every later construction.
void BM_PluginAudioProcessor_construct (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto processor = std::make_unique<PluginAudioProcessor> (Edition::midi());
        benchmark::DoNotOptimize (processor.get());
        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_PluginAudioProcessor_construct)->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (5)->ReportAggregatesOnly (false);

// Another instance while one is alive, as when a session holds several: the built-in content is
// shared between them.
void BM_PluginAudioProcessor_constructSecond (benchmark::State& state)
{
    const auto first = std::make_unique<PluginAudioProcessor> (Edition::midi());
    for (auto _ : state)
    {
        auto processor = std::make_unique<PluginAudioProcessor> (Edition::midi());
        benchmark::DoNotOptimize (processor.get());
        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_PluginAudioProcessor_constructSecond)->Unit (benchmark::kMillisecond)->Iterations (3)->Repetitions (3);

void BM_PluginAudioProcessor_processBlock (benchmark::State& state)
{
    PluginAudioProcessor processor (Edition::midi());
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_PluginAudioProcessor_processBlock)->Unit (benchmark::kMicrosecond);
} // namespace
