#pragma once

#include <vector>

namespace Quorel::Core::Analysis::Dsp
{
/** One peak of a magnitude spectrum, after interpolation. */
struct SpectralPeak
{
    float frequency = 0.0f;
    float magnitude = 0.0f;
};

/**
    Finds the peaks of a magnitude spectrum between two frequencies.

    A peak is a bin, or a run of equal bins, that is higher than both its neighbours and higher than 0.
    Its first bin must lie between the bins of minFrequency (rounded up) and maxFrequency (rounded down).
    A single-bin peak is refined by the parabola through it and its two neighbours (on the linear
    magnitudes); a flat run is placed at its middle with its own value. Peaks come out in ascending
    frequency, and the count limit keeps the lowest-frequency ones, not the strongest.
*/
class SpectralPeakPicker
{
public:
    struct Settings
    {
        double sampleRate = 44100.0;
        double minFrequency = 0.0;
        double maxFrequency = 22050.0;
        int maxPeaks = 100;
    };

    /** numBins is the spectrum's length, DC to Nyquist inclusive (at least 3). */
    SpectralPeakPicker (const Settings& settings, int numBins);

    const Settings& getSettings() const noexcept { return settings; }

    /** Hz between two bins: Nyquist / (numBins - 1). */
    double getBinWidth() const noexcept { return binWidth; }

    /** Replaces the contents of peaks with those of a spectrum of numBins magnitudes. Does not allocate
        once peaks has room for maxPeaks entries. */
    void find (const float* magnitudes, std::vector<SpectralPeak>& peaks) const;

private:
    Settings settings;
    int numBins;
    double binWidth;
    int firstBin;
    int lastBin;
};

} // namespace Quorel::Core::Analysis::Dsp
