/*
 * Times one block of the same gain plug-in on two paths, through its slot and straight through its
 * processBlock. A set-up object writes the plug-in's description to the cache, builds a manager on
 * that folder and asks it for the instance. One template then runs either path on the same kind of
 * buffer, so the two results can be compared.
 */
#include "playback/hosting/PluginManager.h"

#include "tests/playback/hosting/HostingFixtures.h"

#include <benchmark/benchmark.h>

namespace pluginmanager
{
namespace
{

using namespace Testing;

// The fixture gain effect (VST3) at 48 kHz, in a slot and called directly; the slot's overhead is
// the difference between the two (goal: under 5 us per block). 4096 samples is the stress size.
struct GainSlot
{
    // The cache file is written before the manager is built on the folder, and rate and block size
    // are set before the plug-in is. The instance can come out null, so users have to check it.
    explicit GainSlot (int blockSize)
    {
        folder.createDirectory();
        const auto gain = describe (gainVst3);
        writeCache (folder.getChildFile ("plugins64.cache"), {gain});
        manager = std::make_unique<PluginManager> (host, folder);
        manager->setSampleRateAndBlockSize (48000.0, blockSize);
        instance = manager->buildPlugin (gain);
    }
    // Takes things down in the reverse order: the instance before its manager, and the folder once
    // both are gone.
    ~GainSlot()
    {
        instance.reset();
        manager.reset();
        folder.deleteRecursively();
    }

    juce::TemporaryFile temporary;
    juce::File folder = temporary.getFile();
    TestHost host;
    std::unique_ptr<PluginManager> manager;
    std::unique_ptr<PluginInstance> instance;
};

template <bool throughSlot>
void processGain (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    GainSlot slot (blockSize);
    if (slot.instance == nullptr)
    {
        state.SkipWithError ("the fixture did not load");
        return;
    }
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    juce::AudioPlayHead::PositionInfo position;
    position.setPpqPosition (1.0);

    for (auto _ : state)
    {
        // Decided at compile time, so the timed loop holds no branch that would weigh on one path.
        if constexpr (throughSlot)
        {
            slot.instance->setPlayHeadPosition (position);
            slot.instance->process (buffer, midi);
        }
        else
        {
            slot.instance->getPlugin()->processBlock (buffer, midi);
        }
        // Keeps the compiler from dropping the work because nobody reads the samples.
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

void BM_PluginSlot_process (benchmark::State& state) { processGain<true> (state); }
void BM_PluginSlot_processDirect (benchmark::State& state) { processGain<false> (state); }

BENCHMARK (BM_PluginSlot_process)->Arg (512)->Arg (4096)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PluginSlot_processDirect)->Arg (512)->Arg (4096)->Unit (benchmark::kMicrosecond);

} // namespace
} // namespace pluginmanager
