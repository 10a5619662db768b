#pragma once

#include "detection/analysis/SpectralPeakPicker.h"

#include <array>
#include <vector>

namespace Quorel::Core::Analysis::Dsp
{
/** Twelve pitch-class strengths, one per semitone; index 0 is A. */
using PitchClassVector = std::array<float, 12>;

/**
    Folds spectral peaks into a 12-bin pitch class profile.

    Bin b stands for the pitch 440 Hz x 2^(b / 12) in every octave, so bin 0 is A. Every peak whose frequency
    f lies in [minFrequency, maxFrequency] adds magnitude^2 x cos^2 (pi d) to each bin at a distance d of at
    most half a semitone from 12 log2 (f / 440); harmonics of the peak add nothing. The profile is then
    divided by its largest value (a profile without peaks stays all zero).

    With suppressWeakBins the normalised values x are further mapped to y = sin^2 (pi x / 2), and values
    y below 0.6 are multiplied by (y / 0.6)^2, which leaves the strongest bins and sinks the rest.
*/
class PitchClassProfile
{
public:
    static constexpr int numBins = 12;
    static constexpr double referenceFrequency = 440.0;

    struct Settings
    {
        double minFrequency = 40.0;
        double maxFrequency = 5000.0;
        bool suppressWeakBins = false;
    };

    explicit PitchClassProfile (const Settings& settings);

    const Settings& getSettings() const noexcept { return settings; }

    PitchClassVector compute (const std::vector<SpectralPeak>& peaks) const noexcept;

private:
    Settings settings;
};

} // namespace Quorel::Core::Analysis::Dsp
