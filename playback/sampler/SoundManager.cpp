#include "playback/sampler/SoundManager.h"

#include "playback/sampler/QuorelSamplerSound.h"

#include <cmath>

namespace Quorel::Core::Sampler
{

namespace
{
constexpr double rampSeconds = 0.02;
const float outputTrim = std::pow (10.0f, -0.6f);
} // namespace

SoundManager::SoundManager (SoundBankLibrary& libraryToUse) : library (libraryToUse)
{
    reverb.setParameters ({0.5f, 0.5f, 0.33f, 0.4f, 1.0f, 0.0f});
    reverb.setSampleRate (sampleRate);
    filter.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    filter.setResonance (1.0f / std::sqrt (2.0f));
    for (auto* gain : {&outputGain, &delayLevel})
    {
        gain->setRampDurationSeconds (rampSeconds);
        gain->setGainLinear (0.0f);
    }
}

SoundManager::~SoundManager()
{
    {
        const std::lock_guard<std::mutex> cancel (*cancelMutex);
        *cancelled = true;
    }
    {
        const std::lock_guard<std::mutex> lock (mutex);
        synth.clearVoices();
        synth.clearSounds();
        currentBank.reset();
    }
    library.trimCache();
}

void SoundManager::loadSelectedSoundSamples (int index, const std::function<void()>& onLoaded)
{
    index = library.resolveId (index);
    reset();
    {
        const std::lock_guard<std::mutex> lock (mutex);
        reverb.setParameters (library.getReverbParameters (index));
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
                synth.setCurrentPlaybackSampleRate (sampleRate);
                copyEnvelopeToSounds();
            }
            onLoaded();
        },
        cancelMutex, cancelled);
}

void SoundManager::prepare (double newSampleRate, int blockSize, int numChannels)
{
    const std::lock_guard<std::mutex> lock (mutex);
    sampleRate = newSampleRate;
    synth.setCurrentPlaybackSampleRate (sampleRate);
    reverb.setSampleRate (sampleRate);

    const juce::dsp::ProcessSpec spec {sampleRate, (juce::uint32) std::max (blockSize, 1),
                                       (juce::uint32) std::max (numChannels, 1)};
    filter.prepare (spec);
    filter.setCutoffFrequency (std::min (cutoff, 0.49f * (float) sampleRate));
    filter.reset();
    for (auto* gain : {&outputGain, &delayLevel})
    {
        const float target = gain->getGainLinear();
        gain->prepare (spec);
        gain->setGainLinear (target);
        gain->reset();
    }

    delayBuffer.setSize (std::max (numChannels, 1), std::max (blockSize, 1));
    delay.prepare (sampleRate, blockSize, numChannels);
    delay.setOutputCutoff ((float) std::min (sampleRate / 2.0, 10000.0));
}

void SoundManager::render (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi) noexcept
{
    const std::unique_lock<std::mutex> lock (mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return;

    const int numSamples = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    synth.renderNextBlock (buffer, midi, 0, numSamples);

    // The delay send; skipped for a block longer than prepare allowed for, rather than allocate.
    if (numSamples <= delayBuffer.getNumSamples() && channels <= delayBuffer.getNumChannels())
    {
        juce::AudioBuffer<float> send (delayBuffer.getArrayOfWritePointers(), channels, numSamples);
        for (int channel = 0; channel < channels; ++channel)
            send.copyFrom (channel, 0, buffer, channel, 0, numSamples);
        delay.process (send);
        juce::dsp::AudioBlock<float> sendBlock (send);
        delayLevel.process (juce::dsp::ProcessContextReplacing<float> (sendBlock));
        for (int channel = 0; channel < channels; ++channel)
            buffer.addFrom (channel, 0, send, channel, 0, numSamples);
    }

    if (channels == 1)
        reverb.processMono (buffer.getWritePointer (0), numSamples);
    else if (channels >= 2)
        reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);

    juce::dsp::AudioBlock<float> block (buffer);
    filter.process (juce::dsp::ProcessContextReplacing<float> (block));
    buffer.applyGain (outputTrim);
    outputGain.process (juce::dsp::ProcessContextReplacing<float> (block));
}

void SoundManager::reset()
{
    const std::lock_guard<std::mutex> lock (mutex);
    reverb.reset();
    synth.clearSounds();
    synth.clearVoices();
}

void SoundManager::copyEnvelopeToSounds()
{
    const juce::ADSR::Parameters parameters {envelope.attack, envelope.decay, envelope.sustain, envelope.release};
    for (int i = 0; i < synth.getNumSounds(); ++i)
        if (auto* sound = dynamic_cast<QuorelSamplerSound*> (synth.getSound (i).get()))
            sound->setEnvelope (parameters);
}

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
    if (hz <= 0.0f || hz >= sampleRate / 2.0)
        return;
    cutoff = hz;
    filter.setCutoffFrequency (std::min (cutoff, 0.49f * (float) sampleRate));
}

void SoundManager::setReverbMix (float percent)
{
    const std::lock_guard<std::mutex> lock (mutex);
    auto parameters = reverb.getParameters();
    parameters.wetLevel = percent / 100.0f;
    parameters.dryLevel = 1.0f - percent / 100.0f;
    reverb.setParameters (parameters);
}

void SoundManager::setDelayLevel (float level)
{
    const std::lock_guard<std::mutex> lock (mutex);
    delayLevel.setGainLinear (level);
}

void SoundManager::setPowered (bool powered)
{
    const std::lock_guard<std::mutex> lock (mutex);
    outputGain.setGainLinear (powered ? 1.0f : 0.0f);
}

void SoundManager::updateTempo (const std::optional<juce::AudioPlayHead::PositionInfo>& position)
{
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
    return cutoff;
}

int SoundManager::getNumSounds() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return synth.getNumSounds();
}

int SoundManager::getNumVoices() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return synth.getNumVoices();
}

} // namespace Quorel::Core::Sampler
