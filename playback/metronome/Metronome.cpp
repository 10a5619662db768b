/*
 * Plays one click at a time into the output. setSampleRate decodes both sounds and brings them to
 * the output rate; process first continues the click left over from earlier blocks, then starts a
 * new one at the beat's offset if the mode allows it. playing, playIndex and currentClick carry a
 * click across block borders. They are not locked, so setSampleRate must not overlap with process.
 */
#include "playback/metronome/Metronome.h"

#include <QuorelData.h>

namespace Quorel::Playback
{

Metronome::Metronome() = default;

Metronome::~Metronome() = default;

void Metronome::setSampleRate (double rate)
{
    // Set before loading, because loadClick takes the member as its target rate.
    sampleRate = rate;
    playing = false;

    // A click that failed to load is tried again on the next call, even at the same rate.
    if (accentClick != nullptr && normalClick != nullptr && rate == loadedRate)
        return;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    accentClick = loadClick (formats, QuorelData::metronome_accent_wav, (size_t) QuorelData::metronome_accent_wavSize);
    normalClick = loadClick (formats, QuorelData::metronome_normal_wav, (size_t) QuorelData::metronome_normal_wavSize);
    loadedRate = rate;
}

std::unique_ptr<juce::AudioBuffer<float>> Metronome::loadClick (juce::AudioFormatManager& formats, const void* data,
                                                                size_t size)
{
    // The stream reads the compiled-in bytes in place, without a copy.
    std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, size, false)));

    if (reader == nullptr)
        return nullptr;

    const int length = (int) reader->lengthInSamples;
    auto click = std::make_unique<juce::AudioBuffer<float>> ((int) reader->numChannels, length);
    reader->read (click.get(), 0, length, 0, true, true);
    clickFileRate = reader->sampleRate;

    if (clickFileRate != sampleRate && sampleRate > 0.0 && length > 0)
    {
        // Source samples per output sample: a 44100 Hz file at 48000 Hz gives 0.91875, so 1000
        // samples become 1088.
        const double ratio = clickFileRate / sampleRate;
        const int newLength = (int) (length / ratio);

        if (newLength > 0)
        {
            auto resampled = std::make_unique<juce::AudioBuffer<float>> (click->getNumChannels(), newLength);
            for (int channel = 0; channel < click->getNumChannels(); ++channel)
            {
                // One per channel, because the interpolator keeps a history of past samples.
                juce::LagrangeInterpolator interpolator;
                interpolator.process (ratio, click->getReadPointer (channel), resampled->getWritePointer (channel),
                                      newLength, length, 0);
            }
            click = std::move (resampled);
        }
    }
    return click;
}

const juce::AudioBuffer<float>* Metronome::clickFor (int click) const noexcept
{
    if (click == accentClickIndex)
        return accentClick.get();
    if (click == normalClickIndex)
        return normalClick.get();
    return nullptr;
}

void Metronome::mix (juce::AudioBuffer<float>& buffer, int count, int startSample) noexcept
{
    const auto* click = clickFor (currentClick);

    if (count < 0 || startSample < 0 || !playing || click == nullptr || click->getNumChannels() == 0)
        return;

    // With a click of 1000 samples and blocks of 512, the first call moves playIndex to 512; the
    // second is cut to 488, reaches the end and frees the click.
    count = std::min (count, click->getNumSamples() - playIndex);
    // Every output channel receives the first channel of the click.
    const int fitting = std::min (count, buffer.getNumSamples() - startSample);

    if (fitting > 0)
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.addFrom (channel, startSample, *click, 0, playIndex, fitting);

    if (playIndex + count < click->getNumSamples())
    {
        playIndex += count;
    }
    else
    {
        playing = false;
        currentClick = noClick;
    }
}

void Metronome::process (juce::AudioBuffer<float>& buffer, int numSamples,
                         const Transport::BlockPosition& block) noexcept
{
    // Runs before the gate is checked, so a click that has begun rings out even if the mode
    // changes or the transport stops.
    mix (buffer, numSamples, 0);

    const int currentMode = mode.load();
    // Stays false for any other mode, which keeps new clicks from starting.
    bool gate = false;
    if (currentMode == countInOnly)
        gate = block.countingIn;
    else if (currentMode == everyBeat)
        gate = block.isPlaying;

    if (!gate || !block.beat.has_value() || block.beat->sampleOffset >= numSamples)
        return;

    // beatInBar counts from 0, so 0.0 takes the accent and 1.0 the normal click.
    const int chosen = block.beat->beatInBar < 1.0 ? accentClickIndex : normalClickIndex;
    const auto* click = clickFor (chosen);
    if (click == nullptr || click->getNumSamples() == 0)
        return;

    currentClick = chosen;
    playIndex = 0;
    playing = true;
    mix (buffer, buffer.getNumSamples() - block.beat->sampleOffset, block.beat->sampleOffset);
}

} // namespace Quorel::Playback
