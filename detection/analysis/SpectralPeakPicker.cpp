/*
 * Scans a magnitude spectrum upwards for local maxima and refines their position between bins. The
 * scan stops at maxPeaks, so the lowest peaks are kept, not the strongest.
 */
#include "detection/analysis/SpectralPeakPicker.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace Quorel::Core::Analysis::Dsp
{
SpectralPeakPicker::SpectralPeakPicker (const Settings& s, int bins) :
    settings (s), numBins (std::max (3, bins)), binWidth (s.sampleRate * 0.5 / (double) (numBins - 1))
{
    jassert (bins >= 3 && s.sampleRate > 0.0 && s.minFrequency <= s.maxFrequency && s.maxPeaks >= 0);

    // Bins 0 and numBins - 1 lack a neighbour and can never be peaks.
    firstBin = (int) std::clamp (std::ceil (s.minFrequency / binWidth), 1.0, (double) numBins - 2.0);
    // A maximum below the first bin gives 0 here, which is less than firstBin, and find then
    // returns no peaks.
    lastBin = (int) std::clamp (std::floor (s.maxFrequency / binWidth), 0.0, (double) numBins - 2.0);
}

void SpectralPeakPicker::find (const float* magnitudes, std::vector<SpectralPeak>& peaks) const
{
    peaks.clear();

    if (magnitudes == nullptr)
        return;

    const auto maxPeaks = (size_t) std::max (0, settings.maxPeaks);
    int bin = firstBin;

    while (bin <= lastBin && peaks.size() < maxPeaks)
    {
        const auto value = magnitudes[bin];

        if (!(value > magnitudes[bin - 1] && value > 0.0f))
        {
            ++bin;
            continue;
        }

        int runEnd = bin;

        // Equal neighbours form one plateau, reported as a single peak at its middle; the run may
        // extend past lastBin.
        while (runEnd + 1 < numBins && magnitudes[runEnd + 1] == value)
            ++runEnd;

        // A plateau that rises again or reaches the end of the spectrum is not a peak.
        if (runEnd + 1 < numBins && magnitudes[runEnd + 1] < value)
        {
            if (runEnd == bin)
            {
                const auto left = (double) magnitudes[bin - 1];
                const auto right = (double) magnitudes[bin + 1];
                // The vertex of a parabola through three bins: magnitudes 1, 3, 2 give an offset
                // of 1/6 and a height of about 3.04. The divisor is negative because value exceeds
                // both neighbours.
                const auto offset = 0.5 * (left - right) / (left - 2.0 * value + right);
                peaks.push_back (
                    {(float) (((double) bin + offset) * binWidth), (float) (value - 0.25 * (left - right) * offset)});
            }
            else
            {
                peaks.push_back ({(float) (0.5 * (double) (bin + runEnd) * binWidth), value});
            }
        }

        bin = runEnd + 1;
    }
}

} // namespace Quorel::Core::Analysis::Dsp
