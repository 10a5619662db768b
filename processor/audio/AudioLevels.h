#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace Quorel::Plugin
{

/** The mono mix of each block's input for the analysis, and the peaks the meters read: the input
    mix's and each output channel's. The audio thread writes them; the meters read them on any
    thread.
*/
class AudioLevels
{
public:
    /** Reserves the mix for blocks of up to blockSize samples; not during a block. */
    void prepare (int channels, int blockSize);

    /** Audio thread: the block's input as one channel (channels 0 and 1 averaged) in the memory
        prepare reserved, its peak stored as both input levels; nullptr, and nothing stored, for a
        block longer than prepared, which is skipped rather than allocated for. */
    const juce::AudioBuffer<float>* mixInput (const juce::AudioBuffer<float>& buffer) noexcept;

    /** Audio thread: stores the peaks of output channels 0 and 1 (channel 0's for a mono block). */
    void storeOutput (const juce::AudioBuffer<float>& buffer) noexcept;

    float getInputLevel (int channel) const noexcept { return inputLevels[juce::jlimit (0, 1, channel)].load(); }
    void getOutputLevels (float& left, float& right) const noexcept
    {
        left = outputLevels[0].load();
        right = outputLevels[1].load();
    }

private:
    static float peakOf (const juce::AudioBuffer<float>&, int channel) noexcept;

    juce::AudioBuffer<float> inputMixBuffer;
    int inputMixCapacity = 0;
    std::atomic<float> inputLevels[2] {0.0f, 0.0f};
    std::atomic<float> outputLevels[2] {0.0f, 0.0f};
};

} // namespace Quorel::Plugin
