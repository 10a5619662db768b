#include "playback/sampler/SoundManager.h"

#include "tests/playback/sampler/RenderedBank.h"

#include <benchmark/benchmark.h>

namespace Quorel::Core::Sampler
{
namespace
{

constexpr int blockSize = 512;

// One 512-sample block at 48 kHz with 16 voices holding their notes, through the whole chain: dry
// (effects=0, as the export renders) and with a delay send and reverb on (effects=1). The block
// lasts 10.7 ms.
void BM_SoundManager_render (benchmark::State& state)
{
    const Testing::RenderedBank rendered;
    const auto library = rendered.makeLibrary();
    SoundManager manager (*library);
    manager.prepare (48000.0, blockSize, 2);
    juce::WaitableEvent loaded;
    manager.loadSelectedSoundSamples (Testing::RenderedBank::bankId, [&] { loaded.signal(); });
    if (!rendered.rendered || !loaded.wait (20000))
    {
        state.SkipWithError ("the bank did not render or load");
        return;
    }
    const bool effects = state.range (0) != 0;
    manager.setPowered (true);
    manager.setDelayLevel (effects ? 0.3f : 0.0f);
    manager.setReverbMix (effects ? 15.0f : 0.0f);

    juce::MidiBuffer notes;
    for (int note = 48; note < 64; ++note)
        notes.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    manager.render (buffer, notes);

    const juce::MidiBuffer none;
    for (auto _ : state)
    {
        buffer.clear();
        manager.render (buffer, none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["voices"] = 16;
}
BENCHMARK (BM_SoundManager_render)->ArgName ("effects")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

// Reading one bank of 12 FLAC samples from disk, uncached.
void BM_SoundBank_load (benchmark::State& state)
{
    const Testing::RenderedBank rendered;
    for (auto _ : state)
    {
        const auto library = rendered.makeLibrary();
        benchmark::DoNotOptimize (library->readSoundBank (Testing::RenderedBank::bankId));
    }
}
BENCHMARK (BM_SoundBank_load)->Unit (benchmark::kMillisecond);

} // namespace
} // namespace Quorel::Core::Sampler
