#pragma once

#include <array>
#include <cstddef>

namespace Quorel::Core::Analysis::Dsp
{
/**
    Tests a frame for silence against seven fixed thresholds at once.

    Threshold i is 10^(d_i / 20) for the decibel value d_i of thresholdDecibels, and it is compared with the
    frame's mean square (its power, not its amplitude): a frame is silent for threshold i when
    sum (x^2) / N < 10^(d_i / 20). The thresholds fall with the index, so a frame that is silent for one
    threshold is silent for every lower index too.
*/
class SilenceDetector
{
public:
    static constexpr int numThresholds = 7;

    static constexpr std::array<double, numThresholds> thresholdDecibels {-10.0, -30.0,  -50.0, -70.0,
                                                                          -90.0, -110.0, -130.0};

    /** flags[i] is true when the frame is silent for threshold i. */
    using Flags = std::array<bool, numThresholds>;

    SilenceDetector();

    /** Threshold i as compared with the mean square; index must lie in 0..numThresholds - 1. */
    double getThreshold (int index) const noexcept { return thresholds[(std::size_t) index]; }

    /** The silence flags of a frame. An empty frame is silent for every threshold. */
    Flags measure (const float* frame, int size) const noexcept;

    /** sum (x^2) / size, accumulated in double; 0 for an empty frame. */
    static double meanSquare (const float* frame, int size) noexcept;

private:
    std::array<double, numThresholds> thresholds {};
};

} // namespace Quorel::Core::Analysis::Dsp
