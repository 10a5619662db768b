#include "detection/audio/AnalysisEngine.h"
#include "tests/detection/audio/EngineTestSignals.h"

#include <benchmark/benchmark.h>

namespace Quorel::Core::Analysis
{
namespace
{
constexpr int seconds = 60;

const std::vector<Testing::SynthChord> progression {{0, {0, 4, 7}},     {9, {0, 3, 7}},     {5, {0, 4, 7, 11}},
                                                    {7, {0, 4, 7, 10}}, {2, {0, 3, 7, 10}}, {4, {0, 3, 7}}};

std::vector<float> minuteOfChords (double rate)
{
    // Ten rounds of six chords of one second each.
    std::vector<Testing::SynthChord> chords;
    for (int round = 0; round < seconds / (int) progression.size(); ++round)
        chords.insert (chords.end(), progression.begin(), progression.end());

    return Testing::synthesise (chords, 1.0, rate);
}

// A minute of stereo audio at 44.1 kHz read from a WAV file and analysed by the file engine on this thread.
// Reports how many times faster than real time the analysis runs.
void BM_AnalysisEngine_file (benchmark::State& state)
{
    constexpr double rate = 44100.0;
    const auto samples = minuteOfChords (rate);
    const auto file =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("engine-benchmark", ".wav");

    if (!Testing::writeAudioFile (file, {samples, samples}, rate))
    {
        state.SkipWithError ("could not write the audio file");
        return;
    }

    AnalysisEngine engine (false);
    size_t chords = 0;

    for (auto _ : state)
    {
        if (engine.analyseFile (file) != AnalysisEngine::FileResult::finished)
            state.SkipWithError ("the audio file was not analysed");

        chords += engine.takeResults().size();
    }

    file.deleteFile();
    state.counters["chords"] = benchmark::Counter ((double) chords / (double) state.iterations());
    state.counters["realtime_factor"] =
        benchmark::Counter ((double) seconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK (BM_AnalysisEngine_file)->Unit (benchmark::kMillisecond)->UseRealTime();

// A FLAC of 8-bit mono at 173 Hz, frames of 65,535 samples of one constant value (12 or 13 bytes a frame),
// read and analysed by the file engine: hours of sound in a few kilobytes, held to what the file's bytes
// allow at the analysis rate. The argument is the number of frames (100: 1,242 bytes; 1,000: 12.9 KB).
void BM_AnalysisEngine_lowRateFlac (benchmark::State& state)
{
    const auto bytes = Testing::constantFlac (173, (int) state.range (0));
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("engine-benchmark", ".flac");

    if (!file.replaceWithData (bytes.getData(), bytes.getSize()))
    {
        state.SkipWithError ("could not write the audio file");
        return;
    }

    AnalysisEngine engine (false);

    for (auto _ : state)
        if (engine.analyseFile (file) != AnalysisEngine::FileResult::finished)
            state.SkipWithError ("the audio file was not analysed");

    file.deleteFile();
    state.counters["bytes"] = (double) bytes.getSize();
}

BENCHMARK (BM_AnalysisEngine_lowRateFlac)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond)->UseRealTime();

// The live path at 48 kHz: blocks of 480 samples go into the sample queue as the audio thread writes them,
// and the engine steps after each block as the analysis thread would. cpu_share is the share of one core
// that the analysis of a live input takes.
void BM_AnalysisEngine_live (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 480;
    const auto samples = minuteOfChords (rate);

    AnalysisEngine engine (true);
    engine.prepare (rate, blockSize);
    size_t chords = 0;

    for (auto _ : state)
    {
        for (size_t start = 0; start + blockSize <= samples.size(); start += blockSize)
        {
            engine.writeFromAudioThread (samples.data() + start, blockSize);

            while (engine.step())
            {
            }
        }

        chords += engine.takeResults().size();
    }

    const auto audioSeconds = (double) seconds * (double) state.iterations();
    state.counters["chords"] = benchmark::Counter ((double) chords / (double) state.iterations());
    state.counters["realtime_factor"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    state.counters["cpu_share"] =
        benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK (BM_AnalysisEngine_live)->Unit (benchmark::kMillisecond)->UseRealTime();

// What the audio thread pays per block of 480 samples: a copy into the sample queue. The queue is drained
// outside the timing, as the analysis thread would.
void BM_AnalysisEngine_audioThreadWrite (benchmark::State& state)
{
    constexpr int blockSize = 480;
    const std::vector<float> block (blockSize, 0.25f);
    AnalysisEngine engine (true);
    int blocks = 0;

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (engine.writeFromAudioThread (block.data(), blockSize));

        if (++blocks == 100)
        {
            state.PauseTiming();
            engine.step();
            blocks = 0;
            state.ResumeTiming();
        }
    }
}

BENCHMARK (BM_AnalysisEngine_audioThreadWrite);

} // namespace
} // namespace Quorel::Core::Analysis
