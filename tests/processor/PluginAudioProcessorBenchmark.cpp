#include "processor/PluginAudioProcessor.h"
#include "theory/core/ChordsData.h"
#include "theory/scales/ScalesData.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <vector>

namespace
{
using Quorel::Plugin::Edition;
using Quorel::Plugin::PluginAudioProcessor;

/** Resident set size of this process in bytes, after handing freed heap pages back to the system. */
double residentBytes()
{
    malloc_trim (0);

    std::ifstream statm ("/proc/self/statm");
    long totalPages = 0, residentPages = 0;
    statm >> totalPages >> residentPages;
    return (double) residentPages * (double) sysconf (_SC_PAGESIZE);
}

// The first construction in the process, which also loads the process-wide tables. Only one
// iteration is that one, so run this benchmark alone (--benchmark_filter) to see it; the label says
// when an earlier benchmark had loaded the tables already.
void BM_PluginAudioProcessor_construct (benchmark::State& state)
{
    using namespace Quorel::Core::MusicTheory;
    const auto tablesLoaded =
        ScalesData::getInstanceWithoutCreating() != nullptr || ChordsData::getInstanceWithoutCreating() != nullptr;

    for (auto _ : state)
    {
        auto processor = std::make_unique<PluginAudioProcessor> (Edition::midi());
        benchmark::DoNotOptimize (processor.get());
        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }

    state.SetLabel (tablesLoaded ? "tables were loaded before" : "first in process");
}
BENCHMARK (BM_PluginAudioProcessor_construct)->Unit (benchmark::kMillisecond)->Iterations (1);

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

// Eight prepared instances side by side, as in a session that holds several; one built before them
// pays for the process-wide tables. The counter is the resident memory each of the eight adds.
void BM_PluginAudioProcessor_instanceMemory (benchmark::State& state)
{
    constexpr int instanceCount = 8;
    const auto first = std::make_unique<PluginAudioProcessor> (Edition::midi());
    first->prepareToPlay (48000.0, 512);

    for (auto _ : state)
    {
        const auto before = residentBytes();

        std::vector<std::unique_ptr<PluginAudioProcessor>> processors;
        for (auto i = 0; i < instanceCount; ++i)
        {
            processors.push_back (std::make_unique<PluginAudioProcessor> (Edition::midi()));
            processors.back()->prepareToPlay (48000.0, 512);
        }

        const auto after = residentBytes();
        state.counters["rss_per_instance_mb"] = (after - before) / instanceCount / (1024.0 * 1024.0);

        state.PauseTiming();
        processors.clear();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_PluginAudioProcessor_instanceMemory)->Unit (benchmark::kMillisecond)->Iterations (1);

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
