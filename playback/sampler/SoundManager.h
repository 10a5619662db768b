#pragma once

#include "playback/sampler/QuorelSynthesiser.h"
#include "playback/sampler/SoundBankLibrary.h"
#include "playback/sampler/StereoDelay.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Quorel::Core::Sampler
{

/** The built-in instrument: a sampler playing one bank of the library, then a delay send, reverb,
    low-pass, a -12 dB trim and an on/off gate.

    Loads run on the library's worker; render belongs to the audio thread, which only tries the
    manager's mutex and renders nothing for a block in which a load is rebuilding the sounds.
    Everything else belongs to the message thread.
*/
class SoundManager
{
public:
    explicit SoundManager (SoundBankLibrary& library);
    ~SoundManager();

    /** Loads a bank on the worker (an id outside the list means the default sound); the manager is
        silent until then. onLoaded runs on the worker once the sounds are in place. */
    void loadSelectedSoundSamples (int index, const std::function<void()>& onLoaded);

    void prepare (double sampleRate, int blockSize, int numChannels);
    void render (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) noexcept;
    void reset();

    void setAttack (float seconds);
    void setDecay (float seconds);
    void setSustain (float level);
    void setRelease (float seconds);
    /** Ignored at 0 or below and at half the sample rate or above. */
    void setCutoff (float hz);
    void setReverbMix (float percent);
    /** The delay send's level, 0 to 1. */
    void setDelayLevel (float level);
    /** Fades the output in or out. */
    void setPowered (bool powered);
    void updateTempo (const std::optional<juce::AudioPlayHead::PositionInfo>& position);

    SoundBankLibrary::EnvelopeParameters getEnvelopeParameters() const;
    juce::Reverb::Parameters getReverbParameters() const;
    float getCutoff() const;
    int getNumSounds() const;
    int getNumVoices() const;

    /** Whether the last render ran the reverb and the delay; an effect whose settings leave the
        sound as it is (no wet reverb, no delay level) is skipped once its fade has run out. */
    bool isReverbRunning() const;
    bool isDelayRunning() const;

    /** Runs every effect on every block, as if none could be skipped: the reference the skipped
        renders are compared with. */
    void setAlwaysRunEffects (bool shouldAlwaysRun);

private:
    void setReverbParameters (const juce::Reverb::Parameters& parameters);
    void renderDelaySend (juce::AudioBuffer<float>& buffer) noexcept;
    void renderReverb (juce::AudioBuffer<float>& buffer) noexcept;
    void renderLowPass (juce::AudioBuffer<float>& buffer) noexcept;
    void setEnvelopeValue (float SoundBankLibrary::EnvelopeParameters::*field, float value);
    void copyEnvelopeToSounds();

    SoundBankLibrary& library;
    std::shared_ptr<SoundBankData> currentBank;
    QuorelSynthesiser synth;
    float cutoff = 20000.0f;
    juce::Reverb reverb;
    bool reverbRunning = false;
    int reverbSamplesSinceChange = 0;
    int reverbRampSamples = 0;
    juce::dsp::StateVariableTPTFilter<float> filter;
    juce::dsp::Gain<float> outputGain;
    juce::AudioBuffer<float> delayBuffer;
    juce::dsp::Gain<float> delayLevel;
    StereoDelay delay;
    bool delayRunning = false;
    bool alwaysRunEffects = false;
    double sampleRate = 44100.0;
    SoundBankLibrary::EnvelopeParameters envelope;
    mutable std::mutex mutex;
    std::shared_ptr<std::mutex> cancelMutex = std::make_shared<std::mutex>();
    std::shared_ptr<bool> cancelled = std::make_shared<bool> (false);

    JUCE_DECLARE_NON_COPYABLE (SoundManager)
};

} // namespace Quorel::Core::Sampler
