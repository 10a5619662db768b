#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Quorel::Core::Sequencer
{

/** The nearest multiple of grid, halves away from zero; the value itself for a grid of about 0, so a
    grid of 0 means no snapping.
*/
inline double snapToGrid (double value, double grid) noexcept
{
    if (std::abs (grid) <= DBL_MIN)
        return value;

    return std::round (value / grid) * grid;
}

/** Equal within the smallest normal double, or within one double epsilon of the larger magnitude.
    A value that is not finite only equals itself.
*/
inline bool approximatelyEqual (double a, double b) noexcept
{
    if (!std::isfinite (a) || !std::isfinite (b))
        return a == b;

    const auto difference = std::abs (a - b);
    return difference <= DBL_MIN || difference <= DBL_EPSILON * std::max (std::abs (a), std::abs (b));
}

} // namespace Quorel::Core::Sequencer
