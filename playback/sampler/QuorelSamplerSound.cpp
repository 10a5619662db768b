/*
 * Holds one sample's playing data and prepares its loop. The constructor passes the raw loop
 * values through validLoop, while applyLoopCrossfade changes the sample frames themselves and
 * checks no bounds, so its loop must already fit the buffer.
 */
#include "playback/sampler/QuorelSamplerSound.h"

#include <cmath>

namespace Quorel::Core::Sampler
{

std::optional<QuorelSamplerSound::Loop> QuorelSamplerSound::validLoop (int start, int end, int crossfade,
                                                                       int length) noexcept
{
    end = std::min (end, length);
    if (start < 0 || start >= length || end <= start)
        return std::nullopt;
    // The crossfade is held to start because it reads that many frames leading up to it: start 200
    // with crossfade 300 gives 200.
    return Loop {start, end, juce::jlimit (0, start, crossfade)};
}

void QuorelSamplerSound::applyLoopCrossfade (juce::AudioBuffer<float>& buffer, const Loop& loop, int mode) noexcept
{
    const int n = loop.crossfade;
    if (n <= 0)
        return;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* frames = buffer.getWritePointer (channel);
        // For n = 4 the distances are 0.75, 0.5, 0.25 and 0. Only frames up to the loop end are
        // written; the last becomes a copy of the loop start.
        for (int i = 1 - n; i <= 0; ++i)
        {
            const float before = frames[loop.start + i];
            const float atEnd = frames[loop.end + i];
            const float distance = (float) std::abs (i) / (float) n;
            if (mode == 1)
            {
                frames[loop.end + i] = (1.0f - distance) * before + distance * atEnd;
            }
            else
            {
                // The weights reduce to the roots of 1 - distance and distance, whose squares add
                // up to 1: distance 0.25 gives about 0.866 and 0.5.
                const float m = 1.0f - 2.0f * distance;
                frames[loop.end + i] = std::sqrt ((1.0f + m) / 2.0f) * before + std::sqrt ((1.0f - m) / 2.0f) * atEnd;
            }
        }
    }
}

QuorelSamplerSound::QuorelSamplerSound (const juce::String& sampleName, const SampleData& sampleData,
                                        const juce::BigInteger& noteSet, int root, float attack, float release,
                                        float sampleGain, int loopStart, int loopEnd, int crossfade) :
    name (sampleName),
    data (sampleData), notes (noteSet), rootKey (root), gain (sampleGain),
    loop (validLoop (loopStart, loopEnd, crossfade, sampleData.length))
{
    // A sample without a rate or frames keeps the default attack and release.
    if (data.sampleRate > 0.0 && data.length > 0)
    {
        envelope.attack = attack;
        envelope.release = release;
    }
}

} // namespace Quorel::Core::Sampler
