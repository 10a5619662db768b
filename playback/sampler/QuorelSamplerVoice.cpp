/*
 * Plays one sample at a chosen pitch and adds it to the output. startNote sets the step through
 * the sample and starts the envelope; renderNextBlock moves by that step, blends neighbouring
 * frames and wraps inside the loop. position and envelope carry the note from block to block,
 * until the envelope or an unlooped sample ends and the voice frees itself.
 */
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

    // Sample frames per output sample: note 72 on root 60 with 44100 Hz data at 48000 Hz gives 2 *
    // 0.91875 = 1.8375.
    pitchRatio =
        std::pow (2.0, (midiNoteNumber - sound->getRootKey()) / 12.0) * sound->getData().sampleRate / getSampleRate();
    position = 0.0;
    leftGain = rightGain = velocity;

    // The rate comes first, because setParameters uses it to turn the times into per-sample steps.
    envelope.setSampleRate (getSampleRate());
    envelope.setParameters (sound->getEnvelope());
    envelope.noteOn();
}

void QuorelSamplerVoice::stopNote (float, bool allowTailOff)
{
    if (allowTailOff)
    {
        // The note stays current while it fades; renderNextBlock calls back without a tail once
        // the envelope is done.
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
    // Only shortens the time, 0.4 s to 0.2 s; the release itself starts with noteOff. The next
    // startNote restores the sound's own envelope.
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
    const bool looping = sound->getLoop().has_value();
    const auto loop = sound->getLoop().value_or (QuorelSamplerSound::Loop {});
    const float gain = sound->getGain();
    auto* outLeft = output.getWritePointer (0, startSample);
    auto* outRight = output.getNumChannels() > 1 ? output.getWritePointer (1, startSample) : nullptr;

    // The envelope and position as locals, so that the writes to the output cannot alias them and
    // they stay in registers across the frames; stored back after the loop.
    auto frameEnvelope = envelope;
    double framePosition = position;
    const double step = pitchRatio;
    const float leftLevel = leftGain, rightLevel = rightGain;
    const int length = data.length;
    bool finished = false;

    for (int frame = 0; frame < numSamples; ++frame)
    {
        int i0 = (int) framePosition;
        const auto fraction = (float) (framePosition - i0);
        int i1 = i0 + 1;
        if (looping)
        {
            if (i0 > loop.end)
            {
                // The modulo also covers steps longer than the loop: with a loop of 100 to 200,
                // frame 203 becomes 100 + 103 % 100 = 103, and the fraction is kept.
                i0 = loop.start + (i0 - loop.start) % loop.length();
                framePosition = i0 + fraction;
            }
            i1 = i0 == loop.end ? loop.start : i0 + 1;
        }

        // Linear interpolation: position 10.25 takes 0.75 of frame 10 and 0.25 of frame 11.
        float l = (1.0f - fraction) * left[i0] + fraction * left[i1];
        float r = right != nullptr ? (1.0f - fraction) * right[i0] + fraction * right[i1] : l;
        const float level = frameEnvelope.getNextSample() * gain;
        l *= level * leftLevel;
        r *= level * rightLevel;

        // Added rather than assigned, since other voices share the buffer; a mono output gets the
        // mean of both sides.
        if (outRight != nullptr)
        {
            outLeft[frame] += l;
            outRight[frame] += r;
        }
        else
        {
            outLeft[frame] += (l + r) * 0.5f;
        }

        framePosition += step;
        // A looping sample ends only through its envelope.
        if ((!looping && framePosition > length) || !frameEnvelope.isActive())
        {
            finished = true;
            break;
        }
    }

    // Stored before stopNote, whose envelope reset would otherwise be overwritten by the local
    // copy.
    envelope = frameEnvelope;
    position = framePosition;
    if (finished)
        stopNote (0.0f, false);
}

} // namespace Quorel::Core::Sampler
