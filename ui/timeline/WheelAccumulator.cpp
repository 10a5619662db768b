/*
 * Keeps wheel travel too small for a step between calls and pays out whole steps.
 */
#include "ui/timeline/WheelAccumulator.h"

namespace Quorel::UI::Utility
{

float WheelAccumulator::take (float deltaY, float stepSize) noexcept
{
    remainder += deltaY;
    float steps = 0.0f;

    // Travel of 0.025 gives two steps and leaves about 0.005.
    while (remainder > travelPerStep)
    {
        remainder -= travelPerStep;
        steps += stepSize;
    }

    while (remainder < -travelPerStep)
    {
        remainder += travelPerStep;
        steps -= stepSize;
    }

    return steps;
}

} // namespace Quorel::UI::Utility
