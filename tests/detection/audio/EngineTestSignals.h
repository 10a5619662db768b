#pragma once

#include "detection/audio/AnalysisEngine.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdint>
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

/** A FLAC stream of 8-bit mono at the given rate: numFrames frames of 65,535 samples, each one constant
    subframe of the value 64 (12 or 13 bytes a frame), valid for libFLAC. */
inline juce::MemoryBlock constantFlac (int rate, int numFrames)
{
    constexpr int frameLength = 65535;
    const auto crc = [] (const std::vector<std::uint8_t>& bytes, int bits, unsigned polynomial)
    {
        unsigned value = 0;
        const unsigned top = 1u << (bits - 1), mask = (1u << bits) - 1;
        for (const auto byte : bytes)
        {
            value ^= (unsigned) byte << (bits - 8);
            for (int i = 0; i < 8; ++i)
                value = ((value & top) != 0 ? (value << 1) ^ polynomial : value << 1) & mask;
        }
        return value;
    };

    std::vector<std::uint8_t> stream {'f', 'L', 'a', 'C', 0x80, 0, 0, 34, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0, 0, 0};
    // Rate (20 bits), channels - 1 (3), bits - 1 (5), total samples (36), then an MD5 of zeros: unknown.
    const auto total = (std::uint64_t) numFrames * frameLength;
    const auto packed = ((std::uint64_t) rate << 44) | (7ull << 36) | total;
    for (int i = 7; i >= 0; --i)
        stream.push_back ((std::uint8_t) (packed >> (8 * i)));
    stream.resize (stream.size() + 16, 0);

    for (int frame = 0; frame < numFrames; ++frame)
    {
        // Fixed block size; its size - 1 in 16 bits after the header; the rate of the stream info; mono,
        // 8 bits; the frame's number in UTF-8.
        std::vector<std::uint8_t> bytes {0xff, 0xf8, 0x70, 0x02};
        if (frame < 0x80)
            bytes.push_back ((std::uint8_t) frame);
        else
            bytes.insert (bytes.end(), {(std::uint8_t) (0xc0 | (frame >> 6)), (std::uint8_t) (0x80 | (frame & 0x3f))});
        bytes.insert (bytes.end(),
                      {(std::uint8_t) ((frameLength - 1) >> 8), (std::uint8_t) ((frameLength - 1) & 0xff)});
        bytes.push_back ((std::uint8_t) crc (bytes, 8, 0x07));
        bytes.insert (bytes.end(), {0x00, 64});
        const auto footer = crc (bytes, 16, 0x8005);
        bytes.insert (bytes.end(), {(std::uint8_t) (footer >> 8), (std::uint8_t) (footer & 0xff)});
        stream.insert (stream.end(), bytes.begin(), bytes.end());
    }

    return juce::MemoryBlock (stream.data(), stream.size());
}

} // namespace Quorel::Core::Analysis::Testing
