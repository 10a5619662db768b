/*
 * Plays a sampled instrument through a fixed effect chain and lets its sounds be swapped while
 * audio runs. One non-recursive mutex guards the synth, the effects and their settings: setters,
 * getters and the load callback wait for it, while render and updateTempo only try it, so work
 * done under it has to stay short. Setters store targets and start an effect; render carries out
 * the fades and stops the effect once its fade has ended. prepare comes before render, since it
 * sets the rates and sizes the buffers.
 */
#include "playback/sampler/SoundManager.h"

#include "playback/sampler/QuorelSamplerSound.h"

#include <cmath>

namespace Quorel::Core::Sampler
{

namespace
{
// Fade time shared by the on/off gate and the delay level, so neither jumps audibly.
constexpr double rampSeconds = 0.02;
// 10^-0.6 is about 0.251, so a full-scale sample leaves the trim at roughly a quarter.
const float outputTrim = std::pow (10.0f, -0.6f);

// juce::Reverb ramps its gains over 10 ms and scales its dry level by 2; with no wet level, once
// the ramp has run out, it multiplies its input by the dry gain and nothing else.
constexpr double reverbRampSeconds = 0.01;
constexpr float reverbDryScale = 2.0f;
} // namespace

SoundManager::SoundManager (SoundBankLibrary& libraryToUse) : library (libraryToUse)
{
    reverb.setSampleRate (sampleRate);
    reverbRampSamples = (int) std::ceil (reverbRampSeconds * sampleRate);
    // Called without the mutex, as no other thread can know the object yet. The wet level is above
    // zero, so this also marks the reverb as running.
    setReverbParameters ({0.5f, 0.5f, 0.33f, 0.4f, 1.0f, 0.0f});
    filter.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    filter.setResonance (1.0f / std::sqrt (2.0f));
    for (auto* gain : {&outputGain, &delayLevel})
    {
        gain->setRampDurationSeconds (rampSeconds);
        // Both gains start at zero: the output stays silent until setPowered (true), and the delay
        // send until setDelayLevel.
        gain->setGainLinear (0.0f);
    }
}

SoundManager::~SoundManager()
{
    {
        // The flag and its mutex are shared pointers handed to the library with each request, so
        // they can outlive this object, which the load callback captures as a plain pointer. This
        // lock is released before the manager's own mutex is taken.
        const std::lock_guard<std::mutex> cancel (*cancelMutex);
        *cancelled = true;
    }
    {
        const std::lock_guard<std::mutex> lock (mutex);
        synth.clearVoices();
        synth.clearSounds();
        currentBank.reset();
    }
    // Runs after the manager has dropped its own pointer to the bank.
    library.trimCache();
}

void SoundManager::loadSelectedSoundSamples (int index, const std::function<void()>& onLoaded)
{
    index = library.resolveId (index);
    // reset takes the mutex itself, so it has to run before the lock below; locking twice on one
    // thread would be undefined.
    reset();
    {
        const std::lock_guard<std::mutex> lock (mutex);
        setReverbParameters (library.getReverbParameters (index));
        envelope = library.getEnvelopeParameters (index);
        copyEnvelopeToSounds();
    }

    library.requestSoundBank (
        index,
        [this, index, onLoaded] (std::shared_ptr<SoundBankData> bank)
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                currentBank = std::move (bank);
                library.addSoundsToSynthesiser (index, currentBank, synth);
                // The rate is read when the load finishes, so a prepare that ran in the meantime
                // is respected.
                synth.setCurrentPlaybackSampleRate (sampleRate);
                // Envelope setters used during the load could only change the stored values; this
                // brings them to the new sounds.
                copyEnvelopeToSounds();
            }
            // Called after the lock is released, so the callback may use the getters, which take
            // the same mutex. It is called unconditionally and so must not be empty.
            onLoaded();
        },
        cancelMutex, cancelled);
}

void SoundManager::prepare (double newSampleRate, int blockSize, int numChannels)
{
    const std::lock_guard<std::mutex> lock (mutex);
    sampleRate = newSampleRate;
    // A prepared stream starts from silence: no voice rings on from before.
    synth.allNotesOff (0, false);
    synth.setCurrentPlaybackSampleRate (sampleRate);
    // The reverb's ramps end here, so only a wet level keeps it running.
    reverb.setSampleRate (sampleRate);
    reverbRampSamples = (int) std::ceil (reverbRampSeconds * sampleRate);
    reverbSamplesSinceChange = reverbRampSamples;
    reverbRunning = reverb.getParameters().wetLevel != 0.0f;

    const juce::dsp::ProcessSpec spec {sampleRate, (juce::uint32) std::max (blockSize, 1),
                                       (juce::uint32) std::max (numChannels, 1)};
    filter.prepare (spec);
    // The cap keeps the cutoff below half the sample rate, where the filter's coefficient grows
    // without bound. At 32 kHz the default 20000 Hz becomes 15680 Hz; the stored value is
    // untouched, so a later prepare at 48 kHz gets 20000 Hz back.
    filter.setCutoffFrequency (std::min (cutoff, 0.49f * (float) sampleRate));
    filter.reset();
    for (auto* gain : {&outputGain, &delayLevel})
    {
        // getGainLinear gives the target, not the momentary value, so a fade under way is finished
        // here and the next block starts at its final level.
        const float target = gain->getGainLinear();
        gain->prepare (spec);
        gain->setGainLinear (target);
        gain->reset();
    }

    delayBuffer.setSize (std::max (numChannels, 1), std::max (blockSize, 1));
    delay.prepare (sampleRate, blockSize, numChannels);
    delay.setOutputCutoff ((float) std::min (sampleRate / 2.0, 10000.0));
    delayRunning = delayLevel.getGainLinear() != 0.0f;
}

void SoundManager::render (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) noexcept
{
    // The audio thread must not wait. When the try fails, the buffer is left as it came and the
    // block's MIDI is not played.
    const std::unique_lock<std::mutex> lock (mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return;

    synth.renderNextBlock (buffer, midi, 0, buffer.getNumSamples());
    renderDelaySend (buffer);
    renderReverb (buffer);
    renderLowPass (buffer);

    juce::dsp::AudioBlock<float> block (buffer);
    buffer.applyGain (outputTrim);
    outputGain.process (juce::dsp::ProcessContextReplacing<float> (block));
}

// Copies the buffer, turns the copy into pure delayed signal, scales it and adds it back, so the
// direct sound keeps its level whatever the send does.
void SoundManager::renderDelaySend (juce::AudioBuffer<float>& buffer) noexcept
{
    // At level 0 the send adds nothing; the lines start from silence when the level rises again.
    if (!delayRunning && !alwaysRunEffects)
        return;

    // Skipped for a block longer than prepare allowed for, rather than allocate.
    const int numSamples = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    if (numSamples <= delayBuffer.getNumSamples() && channels <= delayBuffer.getNumChannels())
    {
        // Wraps the memory allocated in prepare at this block's size, so nothing is copied or
        // resized here.
        juce::AudioBuffer<float> send (delayBuffer.getArrayOfWritePointers(), channels, numSamples);
        for (int channel = 0; channel < channels; ++channel)
            send.copyFrom (channel, 0, buffer, channel, 0, numSamples);
        delay.process (send);
        juce::dsp::AudioBlock<float> sendBlock (send);
        delayLevel.process (juce::dsp::ProcessContextReplacing<float> (sendBlock));
        for (int channel = 0; channel < channels; ++channel)
            buffer.addFrom (channel, 0, send, channel, 0, numSamples);
    }

    // The target alone is not enough, as it reads zero from the moment the fade begins. At 48 kHz
    // the fade lasts 960 samples, so with blocks of 256 the send stops after the fourth.
    if (delayLevel.getGainLinear() == 0.0f && !delayLevel.isSmoothing())
        delayRunning = false;
}

void SoundManager::renderReverb (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int channels = std::min (buffer.getNumChannels(), 2);

    if (reverbRunning || alwaysRunEffects)
    {
        if (channels == 1)
            reverb.processMono (buffer.getWritePointer (0), numSamples);
        else if (channels == 2)
            reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);

        // With no wet level, only the gain ramp still needs the reverb. At 48 kHz that is 480
        // samples: blocks of 128 count 128, 256, 384, then 480 by the cap, and the reverb stops.
        if (reverb.getParameters().wetLevel == 0.0f)
        {
            reverbSamplesSinceChange = std::min (reverbSamplesSinceChange + numSamples, reverbRampSamples);
            reverbRunning = reverbSamplesSinceChange < reverbRampSamples;
        }
        return;
    }

    // Applies the gain the reverb had settled on, so the level does not step when it stops. A mix
    // of 0 percent has dry level 1 and gives a gain of 2.
    const float dryGain = reverb.getParameters().dryLevel * reverbDryScale;
    for (int channel = 0; channel < channels; ++channel)
        buffer.applyGain (channel, 0, numSamples, dryGain);
}

void SoundManager::renderLowPass (juce::AudioBuffer<float>& buffer) noexcept
{
    // As the filter's own process(), but both sides in one loop, so their recursions overlap.
    const int numSamples = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    int channel = 0;
    if (channels >= 2)
    {
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);
        for (int i = 0; i < numSamples; ++i)
        {
            left[i] = filter.processSample (0, left[i]);
            right[i] = filter.processSample (1, right[i]);
        }
        // The loop below takes up any further channels, or the only one of a mono buffer.
        channel = 2;
    }
    for (; channel < channels; ++channel)
    {
        auto* data = buffer.getWritePointer (channel);
        for (int i = 0; i < numSamples; ++i)
            data[i] = filter.processSample (channel, data[i]);
    }
#if JUCE_DSP_ENABLE_SNAP_TO_ZERO
    // processSample leaves this to its caller. Once per block, it flushes tiny leftover state to
    // zero, which could otherwise slow the arithmetic down.
    filter.snapToZero();
#endif
}

// Removes the sounds and voices rather than just silencing them, so nothing plays until a load has
// put sounds back. The delay lines, the low-pass and the bank pointer are kept.
void SoundManager::reset()
{
    const std::lock_guard<std::mutex> lock (mutex);
    reverb.reset();
    synth.clearSounds();
    synth.clearVoices();
}

// The caller holds the mutex, which also keeps the sounds alive while raw pointers to them are
// used. Sounds of another type are passed over.
void SoundManager::copyEnvelopeToSounds()
{
    const juce::ADSR::Parameters parameters {envelope.attack, envelope.decay, envelope.sustain, envelope.release};
    for (int i = 0; i < synth.getNumSounds(); ++i)
        if (auto* sound = dynamic_cast<QuorelSamplerSound*> (synth.getSound (i).get()))
            sound->setEnvelope (parameters);
}

// The member pointer picks which of the four values to change, so the store and the copy to the
// sounds happen under one lock for all the setters.
void SoundManager::setEnvelopeValue (float SoundBankLibrary::EnvelopeParameters::*field, float value)
{
    const std::lock_guard<std::mutex> lock (mutex);
    envelope.*field = value;
    copyEnvelopeToSounds();
}

void SoundManager::setAttack (float seconds)
{
    setEnvelopeValue (&SoundBankLibrary::EnvelopeParameters::attack, seconds);
}

void SoundManager::setDecay (float seconds)
{
    setEnvelopeValue (&SoundBankLibrary::EnvelopeParameters::decay, seconds);
}

void SoundManager::setSustain (float level)
{
    setEnvelopeValue (&SoundBankLibrary::EnvelopeParameters::sustain, level);
}

void SoundManager::setRelease (float seconds)
{
    setEnvelopeValue (&SoundBankLibrary::EnvelopeParameters::release, seconds);
}

void SoundManager::setCutoff (float hz)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Returns before storing, so a refused value leaves the previous cutoff in force. At 48 kHz,
    // 23800 Hz is accepted and reported by getCutoff, but the filter runs at 23520 Hz.
    if (hz <= 0.0f || hz >= sampleRate / 2.0)
        return;
    cutoff = hz;
    filter.setCutoffFrequency (std::min (cutoff, 0.49f * (float) sampleRate));
}

// The caller holds the mutex, except in the constructor. Besides passing the values on, this
// decides whether the reverb has to run: a gain change restarts the ramp count even when the new
// wet level is zero, because the fade down still has to be rendered.
void SoundManager::setReverbParameters (const juce::Reverb::Parameters& parameters)
{
    const auto previous = reverb.getParameters();
    reverb.setParameters (parameters);

    // Room size and damping reach the output only through the wet signal.
    const bool gainsChanged = parameters.wetLevel != previous.wetLevel || parameters.dryLevel != previous.dryLevel
                              || parameters.width != previous.width;
    // With the gains unchanged, it goes on only if a wet reverb is wanted but not yet running, as
    // on the constructor's first call.
    if (!gainsChanged && (reverbRunning || parameters.wetLevel == 0.0f))
        return;

    // A reverb started again begins from silence rather than from what it held when it stopped.
    if (!reverbRunning && !alwaysRunEffects)
        reverb.reset();
    reverbRunning = true;
    reverbSamplesSinceChange = 0;
}

void SoundManager::setReverbMix (float percent)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Starts from the current values so the bank's room size, damping and width survive. 25
    // percent gives wet 0.25 and dry 0.75.
    auto parameters = reverb.getParameters();
    parameters.wetLevel = percent / 100.0f;
    parameters.dryLevel = 1.0f - percent / 100.0f;
    setReverbParameters (parameters);
}

void SoundManager::setDelayLevel (float level)
{
    const std::lock_guard<std::mutex> lock (mutex);
    delayLevel.setGainLinear (level);
    if (level != 0.0f && !delayRunning)
    {
        // Lines that stood still hold old sound and are cleared; with effects always running they
        // were fed all along and are current. A level of zero stops nothing here, as render does
        // that after the fade.
        if (!alwaysRunEffects)
            delay.reset();
        delayRunning = true;
    }
}

void SoundManager::setAlwaysRunEffects (bool shouldAlwaysRun)
{
    const std::lock_guard<std::mutex> lock (mutex);
    alwaysRunEffects = shouldAlwaysRun;
}

bool SoundManager::isReverbRunning() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return reverbRunning;
}

bool SoundManager::isDelayRunning() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return delayRunning;
}

void SoundManager::setPowered (bool powered)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Sets only the target. Voices and effects are still rendered while the gate is closed.
    outputGain.setGainLinear (powered ? 1.0f : 0.0f);
}

void SoundManager::updateTempo (const std::optional<juce::AudioPlayHead::PositionInfo>& position)
{
    // When the mutex is taken, the delay keeps its earlier time until a later call succeeds. At
    // 120 bpm that time is 0.75 * 60000 / 120 = 375 ms.
    const std::unique_lock<std::mutex> lock (mutex, std::try_to_lock);
    if (lock.owns_lock())
        delay.updateTempo (position);
}

SoundBankLibrary::EnvelopeParameters SoundManager::getEnvelopeParameters() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return envelope;
}

juce::Reverb::Parameters SoundManager::getReverbParameters() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return reverb.getParameters();
}

float SoundManager::getCutoff() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    // The value last accepted, before the cap applied to the filter.
    return cutoff;
}

int SoundManager::getNumSounds() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Zero from reset until the load callback has added the new sounds.
    return synth.getNumSounds();
}

int SoundManager::getNumVoices() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return synth.getNumVoices();
}

} // namespace Quorel::Core::Sampler
