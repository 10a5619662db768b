#pragma once

#include "detection/audio/AnalysisEngine.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <vector>

namespace Quorel::Core::Analysis::Testing
{
/** A chord to synthesise: a root pitch class and the semitones of its notes above the root. */
struct SynthChord
{
    int root;
    std::vector<int> intervals;
};

/**
    Chords of secondsPerChord each, as organ-like tones: the root in the bass near 65 to 123 Hz and the chord
    notes from middle C up, each with three overtones. Every chord fades in and out over 5 ms so that the
    joins do not click.
*/
inline std::vector<float> synthesise (const std::vector<SynthChord>& chords, double secondsPerChord, double sampleRate)
{
    const auto perChord = (int) std::lround (secondsPerChord * sampleRate);
    const auto fade = (int) (0.005 * sampleRate);
    std::vector<float> samples ((size_t) perChord * chords.size());

    for (size_t c = 0; c < chords.size(); ++c)
    {
        std::vector<int> notes {36 + chords[c].root};
        for (const auto interval : chords[c].intervals)
            notes.push_back (60 + chords[c].root + interval);

        for (int n = 0; n < perChord; ++n)
        {
            const auto t = (double) n / sampleRate;
            double value = 0.0;

            for (const auto note : notes)
            {
                const auto f = 440.0 * std::pow (2.0, (note - 69) / 12.0);
                for (int h = 1; h <= 4; ++h)
                    value += 0.06 / h * std::sin (juce::MathConstants<double>::twoPi * f * h * t);
            }

            const auto envelope = std::min ({1.0, (double) n / fade, (double) (perChord - n) / fade});
            samples[c * (size_t) perChord + (size_t) n] = (float) (value * envelope);
        }
    }

    return samples;
}

/** The live path: writes blocks into the sample queue as the audio thread does and steps after each. */
inline void feedLive (AnalysisEngine& engine, const std::vector<float>& samples, int blockSize)
{
    for (size_t start = 0; start < samples.size(); start += (size_t) blockSize)
    {
        const auto count = (int) std::min ((size_t) blockSize, samples.size() - start);
        engine.writeFromAudioThread (samples.data() + start, count);

        while (engine.step())
        {
        }
    }
}

inline juce::String namesOf (const std::vector<AnalysisEngine::ChordPtr>& chords)
{
    juce::StringArray names;
    for (const auto& chord : chords)
        names.add (chord != nullptr ? chord->getName (false) : juce::String ("none"));
    return names.joinIntoString (", ");
}

/** Writes channels of samples as an audio file of the format the file's extension names, with samples of
    the given bits (0: 24 bits, or the format's largest size when it has no 24). */
inline bool writeAudioFile (const juce::File& file, const std::vector<std::vector<float>>& channels, double sampleRate,
                            int bitsPerSample = 0)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());

    if (format == nullptr || channels.empty())
        return false;

    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;

    const auto depths = format->getPossibleBitDepths();
    const auto bits = bitsPerSample != 0 ? bitsPerSample : depths.contains (24) ? 24 : depths.getLast();
    const auto quality = format->getQualityOptions().isEmpty() ? 0 : format->getQualityOptions().size() - 1;

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned int) channels.size(), bits, {}, quality));
    if (writer == nullptr)
        return false;

    stream.release();

    std::vector<const float*> pointers;
    for (const auto& channel : channels)
        pointers.push_back (channel.data());

    return writer->writeFromFloatArrays (pointers.data(), (int) pointers.size(), (int) channels.front().size());
}

} // namespace Quorel::Core::Analysis::Testing
