#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace Quorel::Core::Sampler
{

class QuorelSamplerSound;

/** Plays one QuorelSamplerSound, pitched from its root key, looping its sustain when it has a loop.
    The envelope runs at the output rate. */
class QuorelSamplerVoice : public juce::SynthesiserVoice
{
public:
    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound, int pitchWheel) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    /** Gives the sounding note its sound's envelope with half the release, for a re-strike. */
    void prepareFastRelease (const juce::ADSR::Parameters& soundEnvelope) noexcept;

private:
    juce::ADSR envelope;
    double pitchRatio = 0.0;
    double position = 0.0;
    float leftGain = 0.0f, rightGain = 0.0f;
};

} // namespace Quorel::Core::Sampler
