#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ParameterManager.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "tests/support/BenchmarkSession.h"
#include "theory/core/ChordsData.h"
#include "theory/scales/ScalesData.h"
#include "transforms/modifiers/Timing.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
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
/** Fills the main arrangement with tracks of clips of eight notes, each clip with a transform. */

/** Bytes the allocator has handed out and not taken back, in every arena. */
double heapInUseBytes()
{
    const auto info = mallinfo2();
    return (double) info.uordblks + (double) info.hblkhd;
}

/** The saved state of a session of tracks x clipsPerTrack. */
juce::MemoryBlock savedSession (int tracks, int clipsPerTrack)
{
    juce::MemoryBlock blob;
    PluginAudioProcessor source (Edition::midi());
    Quorel::Testing::fillBenchmarkSession (source, tracks, clipsPerTrack);
    source.getStateInformation (blob);
    return blob;
}

/** A prepared instance that has restored the state. */
std::unique_ptr<PluginAudioProcessor> restoredSession (const juce::MemoryBlock& blob)
{
    auto processor = std::make_unique<PluginAudioProcessor> (Edition::midi());
    processor->prepareToPlay (48000.0, 512);
    Quorel::Testing::RestoreWatcher watcher;
    const Quorel::Core::Sequencer::ScopedObserver<Quorel::Testing::RestoreWatcher, PluginAudioProcessor> registration {
        watcher, *processor};
    processor->setStateInformation (blob.getData(), (int) blob.getSize());
    while (!watcher.restored)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    return processor;
}

// What a restored session holds: range(0) tracks of range(1) clips of eight notes. The per-clip
// figures are what the clips add to the same tracks restored without clips: heap bytes in use
// (clip_heap_kb) and resident bytes (clip_rss_kb). session_heap_mb is the whole restored session's
// heap, process_rss_mb the resident size of the process holding it. One instance restored before
// the measurement pays for the process-wide tables.
void BM_PluginAudioProcessor_restoredMemory (benchmark::State& state)
{
    const auto tracks = (int) state.range (0), clipsPerTrack = (int) state.range (1);
    const auto clips = tracks * clipsPerTrack;
    restoredSession (savedSession (1, 1)).reset();

    for (auto _ : state)
    {
        const auto emptyBlob = savedSession (tracks, 0);
        const auto fullBlob = savedSession (tracks, clipsPerTrack);

        const auto measure = [] (const juce::MemoryBlock& blob, auto&& whileHeld)
        {
            const auto heapBefore = heapInUseBytes();
            const auto residentBefore = residentBytes();
            const auto processor = restoredSession (blob);
            const auto heap = heapInUseBytes() - heapBefore;
            const auto resident = residentBytes() - residentBefore;
            whileHeld();
            return std::pair {heap, resident};
        };

        const auto [emptyHeap, emptyResident] = measure (emptyBlob, [] {});
        const auto [fullHeap, fullResident] =
            measure (fullBlob, [&] { state.counters["process_rss_mb"] = residentBytes() / (1024.0 * 1024.0); });

        state.counters["session_heap_mb"] = fullHeap / (1024.0 * 1024.0);
        state.counters["clip_heap_kb"] = clips > 0 ? (fullHeap - emptyHeap) / clips / 1024.0 : 0.0;
        state.counters["clip_rss_kb"] = clips > 0 ? (fullResident - emptyResident) / clips / 1024.0 : 0.0;
    }
}
BENCHMARK (BM_PluginAudioProcessor_restoredMemory)
    ->Args ({64, 0})
    ->Args ({16, 128})
    ->Args ({64, 64})
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1);

// A host saving a session; range(0) tracks of range(1) clips of eight notes, each with a transform.
void BM_PluginAudioProcessor_getState (benchmark::State& state)
{
    PluginAudioProcessor processor (Edition::midi());
    Quorel::Testing::fillBenchmarkSession (processor, (int) state.range (0), (int) state.range (1));

    size_t bytes = 0;
    float grid = -1.0f;
    for (auto _ : state)
    {
        // A change, so that the save writes the session rather than give the kept one.
        state.PauseTiming();
        grid = grid < -1.5f ? -1.0f : -2.0f;
        processor.getParameterManager().setValue ("grid_size", Quorel::Core::Parameters::AttachmentValue (grid), true);
        state.ResumeTiming();

        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        bytes = blob.getSize();
        benchmark::DoNotOptimize (blob.getData());
    }
    state.counters["blob_kb"] = (double) bytes / 1024.0;
    // The time of one save divided by its clips.
    state.counters["s_per_clip"] =
        benchmark::Counter ((double) (state.range (0) * state.range (1)),
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_PluginAudioProcessor_getState)
    ->Args ({16, 32})
    ->Args ({32, 32})
    ->Args ({32, 64})
    ->Args ({64, 64})
    ->Unit (benchmark::kMillisecond);

// A host saving the session again with nothing changed since: the kept session, without a write.
void BM_PluginAudioProcessor_getStateUnchanged (benchmark::State& state)
{
    PluginAudioProcessor processor (Edition::midi());
    Quorel::Testing::fillBenchmarkSession (processor, (int) state.range (0), (int) state.range (1));
    juce::MemoryBlock first;
    processor.getStateInformation (first);

    for (auto _ : state)
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        benchmark::DoNotOptimize (blob.getData());
    }
}
BENCHMARK (BM_PluginAudioProcessor_getStateUnchanged)->Args ({16, 32})->Args ({64, 64})->Unit (benchmark::kMillisecond);

// A host saving the 16 x 32 session while its audio thread renders blocks of 512 samples, one about
// every millisecond. The audio-input edition passes its input through, so a block the save silenced
// comes out as zeros; silent_blocks counts those among the blocks rendered during a save.
void BM_PluginAudioProcessor_renderDuringSave (benchmark::State& state)
{
    constexpr int blockSize = 512;
    PluginAudioProcessor processor (Edition::audio());
    Quorel::Testing::fillBenchmarkSession (processor, 16, 32);
    processor.prepareToPlay (48000.0, blockSize);

    std::atomic<bool> saving {false}, stop {false};
    std::atomic<int> blocksDuringSaves {0}, silentBlocks {0};
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            while (!stop)
            {
                for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                    juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.25f, blockSize);
                midi.clear();

                const bool duringSave = saving;
                processor.processBlock (buffer, midi);
                if (duringSave && saving)
                {
                    ++blocksDuringSaves;
                    if (buffer.getMagnitude (0, 0, blockSize) == 0.0f)
                        ++silentBlocks;
                }
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

    for (auto _ : state)
    {
        juce::MemoryBlock blob;
        saving = true;
        processor.getStateInformation (blob);
        saving = false;
        benchmark::DoNotOptimize (blob.getData());
    }

    stop = true;
    audio.join();
    state.counters["silent_blocks"] = silentBlocks.load();
    state.counters["blocks_during_saves"] = blocksDuringSaves.load();
}
BENCHMARK (BM_PluginAudioProcessor_renderDuringSave)->Unit (benchmark::kMillisecond);

// The same session restored into an instance: the check, then the posted restore on the message thread. The
// message loop is run in 1 ms slices until the restore has run, so up to 1 ms of each figure is waiting.
void BM_PluginAudioProcessor_setState (benchmark::State& state)
{
    juce::MemoryBlock blob;
    {
        PluginAudioProcessor source (Edition::midi());
        Quorel::Testing::fillBenchmarkSession (source, (int) state.range (0), (int) state.range (1));
        source.getStateInformation (blob);
    }

    PluginAudioProcessor processor (Edition::midi());
    processor.prepareToPlay (48000.0, 512);
    Quorel::Testing::RestoreWatcher watcher;
    const Quorel::Core::Sequencer::ScopedObserver<Quorel::Testing::RestoreWatcher, PluginAudioProcessor> registration {
        watcher, processor};

    for (auto _ : state)
    {
        watcher.restored = false;
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        while (!watcher.restored)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
}
BENCHMARK (BM_PluginAudioProcessor_setState)->Args ({16, 32})->Args ({64, 64})->Unit (benchmark::kMillisecond);
} // namespace
