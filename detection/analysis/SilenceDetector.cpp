/*
 * Compares a frame's mean square with limits that the constructor derives once from decibel
 * values.
 */
#include "detection/analysis/SilenceDetector.h"

#include <cmath>

namespace Quorel::Core::Analysis::Dsp
{
SilenceDetector::SilenceDetector()
{
    // For example, -30 dB becomes 10^-1.5, about 0.0316.
    for (size_t i = 0; i < thresholds.size(); ++i)
        thresholds[i] = std::pow (10.0, thresholdDecibels[i] / 20.0);
}

SilenceDetector::Flags SilenceDetector::measure (const float* frame, int size) const noexcept
{
    const auto power = meanSquare (frame, size);
    Flags flags {};

    // The comparison is strict, so a power equal to the threshold does not count as silent.
    for (size_t i = 0; i < flags.size(); ++i)
        flags[i] = power < thresholds[i];

    return flags;
}

double SilenceDetector::meanSquare (const float* frame, int size) noexcept
{
    if (frame == nullptr || size <= 0)
        return 0.0;

    double sum = 0.0;

    for (int i = 0; i < size; ++i)
        sum += (double) frame[i] * (double) frame[i];

    return sum / size;
}

} // namespace Quorel::Core::Analysis::Dsp
