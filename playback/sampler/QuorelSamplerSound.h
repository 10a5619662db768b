#pragma once

#include "playback/sampler/SoundBankData.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace Quorel::Core::Sampler
{

/** One sample of a loaded bank and the keys it answers to. Points into the bank's shared data,
    which the owning SoundManager keeps alive. */
class QuorelSamplerSound : public juce::SynthesiserSound
{
public:
    struct Loop
    {
        int start = 0, end = 0, crossfade = 0;
        int length() const noexcept { return end - start; }
    };

    /** The loop a triple describes within a sample of the given length: none when the triple is
        unset or does not fit, with its end held to the length. */
    static std::optional<Loop> validLoop (int start, int end, int crossfade, int length) noexcept;

    /** Blends the frames before the loop end into those before the loop start, so that frame end
        equals frame start; mode 1 linear, others equal-power. Run once when a bank is read. */
    static void applyLoopCrossfade (juce::AudioBuffer<float>& buffer, const Loop& loop, int mode) noexcept;

    QuorelSamplerSound (const juce::String& name, const SampleData& data, const juce::BigInteger& notes, int rootKey,
                        float attack, float release, float gain, int loopStart, int loopEnd, int crossfade);

    bool appliesToNote (int midiNoteNumber) override { return notes[midiNoteNumber]; }
    bool appliesToChannel (int) override { return true; }

    const juce::String& getName() const noexcept { return name; }
    const SampleData& getData() const noexcept { return data; }
    int getRootKey() const noexcept { return rootKey; }
    float getGain() const noexcept { return gain; }
    const std::optional<Loop>& getLoop() const noexcept { return loop; }

    const juce::ADSR::Parameters& getEnvelope() const noexcept { return envelope; }
    void setEnvelope (const juce::ADSR::Parameters& parameters) noexcept { envelope = parameters; }

private:
    const juce::String name;
    const SampleData& data;
    const juce::BigInteger notes;
    const int rootKey;
    const float gain;
    const std::optional<Loop> loop;
    juce::ADSR::Parameters envelope {0.1f, 0.1f, 1.0f, 0.1f};
};

} // namespace Quorel::Core::Sampler
