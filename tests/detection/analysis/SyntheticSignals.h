/*
 * Supplies the tests with sums of sines, each starting at phase zero, and with equal-tempered note
 * frequencies for choosing them.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace Quorel::Core::Analysis::Dsp::Testing
{
struct Partial
{
    double frequency;
    double amplitude;
};

/** A sum of sines, computed in double and rounded once. */
inline std::vector<float> sines (std::initializer_list<Partial> partials, double sampleRate, int numSamples)
{
    std::vector<float> samples ((size_t) numSamples);

    for (int n = 0; n < numSamples; ++n)
    {
        double value = 0.0;

        for (const auto& partial : partials)
            value +=
                partial.amplitude * std::sin (juce::MathConstants<double>::twoPi * partial.frequency * n / sampleRate);

        samples[(size_t) n] = (float) value;
    }

    return samples;
}

// Note 69 is A4 at 440 Hz and 12 notes make an octave, so 57 gives 220. Dividing by 12.0 keeps the
// fraction between octaves.
inline double frequencyOfMidiNote (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

} // namespace Quorel::Core::Analysis::Dsp::Testing
