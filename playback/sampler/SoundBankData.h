#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <unordered_map>

namespace Quorel::Core::Sampler
{

/** One sample of a loaded bank. The buffer holds length + 4 frames, so interpolation may read a few
    frames past the meaningful end. */
struct SampleData
{
    double sampleRate = 0.0;
    int length = 0;
    int fileChannels = 0;
    juce::AudioBuffer<float> buffer;
};

/** A loaded bank: its samples by key ("D#3", "C-1"). Immutable once published, shared by every
    sampler that plays it. */
struct SoundBankData
{
    std::unordered_map<juce::String, std::unique_ptr<SampleData>> samples;

    /** The sample under the key, or null. */
    const SampleData* find (const juce::String& key) const
    {
        const auto found = samples.find (key);
        return found != samples.end() ? found->second.get() : nullptr;
    }
};

} // namespace Quorel::Core::Sampler
