/*
 * Sums the energy of the peaks in range into twelve bins, weighted by their distance from the
 * semitone, then scales the sums to a largest value of 1 and optionally pushes weak bins down.
 */
#include "detection/analysis/PitchClassProfile.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace Quorel::Core::Analysis::Dsp
{
PitchClassProfile::PitchClassProfile (const Settings& s) : settings (s)
{
    jassert (s.minFrequency > 0.0 && s.minFrequency <= s.maxFrequency);
}

PitchClassVector PitchClassProfile::compute (const std::vector<SpectralPeak>& peaks) const noexcept
{
    std::array<double, numBins> sums {};

    for (const auto& peak : peaks)
    {
        const auto frequency = (double) peak.frequency;

        // Written as a negated range test so that a NaN frequency is skipped as well.
        if (!(frequency >= settings.minFrequency && frequency <= settings.maxFrequency))
            continue;

        const auto position = (double) numBins * std::log2 (frequency / referenceFrequency);
        const auto energy = (double) peak.magnitude * (double) peak.magnitude;

        // One infinite or NaN energy would spoil the normalisation of all twelve bins.
        if (!std::isfinite (energy))
            continue;

        // Only the bins within half a semitone: at most two, and both only when the peak lies exactly
        // between them, where the weight is 0 anyway.
        for (auto bin = std::ceil (position - 0.5); bin <= position + 0.5; bin += 1.0)
        {
            const auto weight = std::cos (juce::MathConstants<double>::pi * (position - bin));
            // fmod keeps the sign, so pitches below 440 Hz need the correction: bin -14 gives -2,
            // then index 10.
            auto index = (int) std::fmod (bin, (double) numBins);

            if (index < 0)
                index += numBins;

            sums[(size_t) index] += energy * weight * weight;
        }
    }

    double largest = 0.0;

    for (auto value : sums)
        largest = std::max (largest, value);

    PitchClassVector profile {};

    if (largest <= 0.0)
        return profile;

    for (size_t i = 0; i < sums.size(); ++i)
    {
        auto value = sums[i] / largest;

        if (settings.suppressWeakBins)
        {
            // For example, 0.5 stays 0.5 after the sine step, then shrinks by (0.5 / 0.6)^2 to
            // about 0.35, while 1 stays 1.
            const auto lifted = std::sin (value * juce::MathConstants<double>::halfPi);
            value = lifted * lifted;

            if (value < 0.6)
                value *= (value / 0.6) * (value / 0.6);
        }

        profile[i] = (float) value;
    }

    return profile;
}

} // namespace Quorel::Core::Analysis::Dsp
