#include "playback/sampler/StereoDelay.h"

#include <cmath>

namespace Quorel::Core::Sampler
{

namespace
{
double dottedEighthMilliseconds (double bpm) noexcept { return 0.75 * 60000.0 / bpm; }
} // namespace

StereoDelay::StereoDelay() : delayTimeMilliseconds (dottedEighthMilliseconds (defaultTempo))
{
    outputFilter.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    outputFilter.setResonance (1.0f / std::sqrt (2.0f));
}

void StereoDelay::prepare (double newSampleRate, int blockSize, int numChannels)
{
    sampleRate = newSampleRate;

    // Room for the current time, so a slow tempo met on the audio thread takes effect here.
    const double wanted =
        std::min (std::max (initialCapacitySeconds, delayTimeMilliseconds * 0.001 + 0.01), maxDelaySeconds + 0.01);
    capacityFrames = (int) std::ceil (wanted * sampleRate);

    const juce::dsp::ProcessSpec lineSpec {sampleRate, (juce::uint32) std::max (blockSize, 1), 1};
    for (auto* line : {&left, &right})
    {
        line->setMaximumDelayInSamples (capacityFrames);
        line->prepare (lineSpec);
        line->reset();
    }

    outputFilter.prepare (
        {sampleRate, (juce::uint32) std::max (blockSize, 1), (juce::uint32) std::max (numChannels, 2)});
    outputFilter.reset();
    setOutputCutoff ((float) std::min (sampleRate / 2.0, 10000.0));
}

void StereoDelay::setOutputCutoff (float hz) { outputFilter.setCutoffFrequency (hz); }

void StereoDelay::updateTempo (const std::optional<juce::AudioPlayHead::PositionInfo>& position) noexcept
{
    if (position.has_value())
        if (const auto bpm = position->getBpm())
            tempo = *bpm;

    if (tempo > 0.0)
        delayTimeMilliseconds = std::min (dottedEighthMilliseconds (tempo), maxDelaySeconds * 1000.0);
}

double StereoDelay::getDelayFrames() const noexcept
{
    return std::min (delayTimeMilliseconds * 0.001 * sampleRate, (double) capacityFrames - 3.0);
}

void StereoDelay::reset() noexcept
{
    left.reset();
    right.reset();
    outputFilter.reset();
}

void StereoDelay::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    if (channels == 0 || capacityFrames <= 3)
        return;

    // The time holds for the whole block; set once, the lines compute their interpolation
    // coefficient once instead of every frame.
    const auto delayFrames = (float) getDelayFrames();
    left.setDelay (delayFrames);
    right.setDelay (delayFrames);

    auto* outLeft = buffer.getWritePointer (0);
    auto* outRight = buffer.getWritePointer (channels > 1 ? 1 : 0);

    for (int i = 0; i < numSamples; ++i)
    {
        const float inLeft = outLeft[i], inRight = outRight[i];
        const float delayedLeft = left.popSample (0);
        const float delayedRight = right.popSample (0);
        left.pushSample (0, (inLeft + feedback * delayedLeft) * inputLevel);
        right.pushSample (0, (inRight + feedback * delayedRight) * inputLevel);

        // A mono buffer takes the right side, which carries the same signal as the left.
        outLeft[i] = width * delayedLeft + (1.0f - width) * delayedRight;
        outRight[i] = width * delayedRight + (1.0f - width) * delayedLeft;
    }

    // Both sides in one loop, so the two filter recursions overlap.
    if (channels > 1)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            outLeft[i] = outputFilter.processSample (0, outLeft[i]);
            outRight[i] = outputFilter.processSample (1, outRight[i]);
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
            outLeft[i] = outputFilter.processSample (0, outLeft[i]);
    }
}

} // namespace Quorel::Core::Sampler
