/*
 * Reduces a block to one averaged channel and to atomic peaks, so meters can read levels without a
 * lock; prepare must run first, since a capacity of zero turns away every non-empty block.
 */
#include "processor/audio/AudioLevels.h"

#include <cmath>

namespace Quorel::Plugin
{

void AudioLevels::prepare (int channels, int blockSize)
{
    inputMixBuffer.setSize (juce::jmax (1, channels), blockSize);
    // Kept apart from the buffer, whose own length shrinks to the current block in mixInput.
    inputMixCapacity = blockSize;
}

const juce::AudioBuffer<float>* AudioLevels::mixInput (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();
    if (numSamples > inputMixCapacity)
        return nullptr;
    inputMixBuffer.setSize (1, numSamples, false, false, true);

    auto* mix = inputMixBuffer.getWritePointer (0);
    if (buffer.hasBeenCleared())
    {
        juce::FloatVectorOperations::clear (mix, numSamples);
    }
    else
    {
        juce::FloatVectorOperations::copy (mix, buffer.getReadPointer (0), numSamples);
        if (buffer.getNumChannels() >= 2)
        {
            juce::FloatVectorOperations::add (mix, buffer.getReadPointer (1), numSamples);
            // Halved after the sum: 0.8 and 0.4 give 0.6, while 0.6 and -0.6 cancel to a level of
            // 0.
            juce::FloatVectorOperations::multiply (mix, 0.5f, numSamples);
        }
    }

    const auto range = juce::FloatVectorOperations::findMinAndMax (mix, numSamples);
    // The trough can outweigh the crest: a range of -0.8 to 0.5 peaks at 0.8.
    const float peak = juce::jmax (std::abs (range.getStart()), std::abs (range.getEnd()));
    inputLevels[0].store (peak);
    inputLevels[1].store (peak);
    return &inputMixBuffer;
}

void AudioLevels::storeOutput (const juce::AudioBuffer<float>& buffer) noexcept
{
    outputLevels[0].store (peakOf (buffer, 0));
    // A mono block reads back the left peak, so that one must be stored first.
    outputLevels[1].store (buffer.getNumChannels() >= 2 ? peakOf (buffer, 1) : outputLevels[0].load());
}

float AudioLevels::peakOf (const juce::AudioBuffer<float>& buffer, int channel) noexcept
{
    if (buffer.hasBeenCleared() || channel >= buffer.getNumChannels())
        return 0.0f;
    return buffer.getMagnitude (channel, 0, buffer.getNumSamples());
}

} // namespace Quorel::Plugin
