#include "playback/sampler/QuorelSamplerVoice.h"

#include "playback/sampler/QuorelSamplerSound.h"

#include <cmath>

namespace Quorel::Core::Sampler
{

bool QuorelSamplerVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<const QuorelSamplerSound*> (sound) != nullptr;
}

void QuorelSamplerVoice::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int)
{
    const auto* sound = dynamic_cast<const QuorelSamplerSound*> (s);
    if (sound == nullptr)
        return;

    pitchRatio =
        std::pow (2.0, (midiNoteNumber - sound->getRootKey()) / 12.0) * sound->getData().sampleRate / getSampleRate();
    position = 0.0;
    leftGain = rightGain = velocity;

    envelope.setSampleRate (getSampleRate());
    envelope.setParameters (sound->getEnvelope());
    envelope.noteOn();
}

void QuorelSamplerVoice::stopNote (float, bool allowTailOff)
{
    if (allowTailOff)
    {
        envelope.noteOff();
    }
    else
    {
        clearCurrentNote();
        envelope.reset();
    }
}

void QuorelSamplerVoice::prepareFastRelease (const juce::ADSR::Parameters& soundEnvelope) noexcept
{
    auto parameters = soundEnvelope;
    parameters.release *= 0.5f;
    envelope.setParameters (parameters);
}

void QuorelSamplerVoice::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    // The synthesiser asks every voice for every sub-block; a free one answers before touching its sound.
    if (!isVoiceActive())
        return;

    const auto* sound = dynamic_cast<const QuorelSamplerSound*> (getCurrentlyPlayingSound().get());
    if (sound == nullptr)
        return;

    const auto& data = sound->getData();
    const auto* left = data.buffer.getReadPointer (0);
    const auto* right = data.buffer.getNumChannels() > 1 ? data.buffer.getReadPointer (1) : nullptr;
    const auto& loop = sound->getLoop();
    const float gain = sound->getGain();
    auto* outLeft = output.getWritePointer (0, startSample);
    auto* outRight = output.getNumChannels() > 1 ? output.getWritePointer (1, startSample) : nullptr;

    for (int frame = 0; frame < numSamples; ++frame)
    {
        int i0 = (int) position;
        const auto fraction = (float) (position - i0);
        int i1 = i0 + 1;
        if (loop.has_value())
        {
            if (i0 > loop->end)
            {
                i0 = loop->start + (i0 - loop->start) % loop->length();
                position = i0 + fraction;
            }
            i1 = i0 == loop->end ? loop->start : i0 + 1;
        }

        float l = (1.0f - fraction) * left[i0] + fraction * left[i1];
        float r = right != nullptr ? (1.0f - fraction) * right[i0] + fraction * right[i1] : l;
        const float level = envelope.getNextSample() * gain;
        l *= level * leftGain;
        r *= level * rightGain;

        if (outRight != nullptr)
        {
            outLeft[frame] += l;
            outRight[frame] += r;
        }
        else
        {
            outLeft[frame] += (l + r) * 0.5f;
        }

        position += pitchRatio;
        if ((!loop.has_value() && position > data.length) || !envelope.isActive())
        {
            stopNote (0.0f, false);
            return;
        }
    }
}

} // namespace Quorel::Core::Sampler
