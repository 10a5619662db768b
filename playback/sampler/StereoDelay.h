#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <optional>

namespace Quorel::Core::Sampler
{

/** The built-in instrument's delay: each side repeats a dotted eighth note of the tempo later at
    half the level of the repeat before, and the result is low-passed. Replaces its input with the
    delayed signal only.

    prepare belongs to the message thread; updateTempo and process to the audio thread, which never
    resizes the lines: a tempo too slow for them is held to their length until the next prepare
    grows them (up to maxDelaySeconds).
*/
class StereoDelay
{
public:
    static constexpr double defaultTempo = 120.0;
    static constexpr double initialCapacitySeconds = 4.0;
    static constexpr double maxDelaySeconds = 30.0;
    static constexpr float feedback = 0.5f;

    StereoDelay();

    void prepare (double sampleRate, int blockSize, int numChannels);

    /** Takes the position's tempo when it carries one; a tempo of 0 or below changes nothing. */
    void updateTempo (const std::optional<juce::AudioPlayHead::PositionInfo>& position) noexcept;

    /** Clears the lines and the output filter: what was fed before is not repeated. */
    void reset() noexcept;

    /** Replaces the first two channels (or the only one) with the delayed signal. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    void setOutputCutoff (float hz);

    double getTempo() const noexcept { return tempo; }

    /** The delay of each side in milliseconds: a dotted eighth note of the tempo. */
    double getDelayTimeMilliseconds() const noexcept { return delayTimeMilliseconds; }

    /** Frames a side can delay at most at the prepared rate. */
    int getCapacityFrames() const noexcept { return capacityFrames; }

private:
    using Line = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Thiran>;

    double getDelayFrames() const noexcept;

    double sampleRate = 44100.0;
    double tempo = defaultTempo;
    double delayTimeMilliseconds = 0.0;
    float width = 1.0f;
    float inputLevel = 1.0f;
    int capacityFrames = 0;
    Line left, right;
    juce::dsp::StateVariableTPTFilter<float> outputFilter;
};

} // namespace Quorel::Core::Sampler
