#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Quorel::Testing
{

inline double midiHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

/** The power of one frequency over a stretch of a signal sampled at rate. */
inline double powerAt (const std::vector<float>& signal, double rate, double fromSeconds, double toSeconds, double hz)
{
    const auto from = (size_t) (fromSeconds * rate), to = std::min (signal.size(), (size_t) (toSeconds * rate));
    const double w = juce::MathConstants<double>::twoPi * hz / rate;
    double re = 0.0, im = 0.0;

    for (size_t i = from; i < to; ++i)
    {
        re += signal[i] * std::cos (w * (double) i);
        im -= signal[i] * std::sin (w * (double) i);
    }

    return (re * re + im * im) / (double) ((to - from) * (to - from));
}

} // namespace Quorel::Testing
