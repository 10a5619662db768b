/*
 * Feeds wheel travel to the accumulator piece by piece and checks that each call returns only
 * whole steps, scaled by the step size of 0.5.
 */
#include "ui/timeline/WheelAccumulator.h"

#include <gtest/gtest.h>

#include <vector>

namespace Quorel::UI::Utility
{
namespace
{
TEST (WheelAccumulatorTest, SlowTravelAddsUpToWholeStepsAndKeepsTheRest)
{
    struct Case
    {
        const char* name;
        std::vector<float> travel;
        std::vector<int> steps;
    };
    // A step is 0.01 of travel. Three crumbs of 0.004 make 0.012, one step with 0.002 kept. After
    // 0.015 the rest is 0.005, so the first -0.01 leaves -0.005 and no step, and the second
    // reaches -0.015 and gives -1.
    const Case cases[] = {
        {"one wheel notch", {0.055f}, {5}},
        {"downwards", {-0.055f}, {-5}},
        {"trackpad crumbs add up", {0.004f, 0.004f, 0.004f, 0.004f}, {0, 0, 1, 0}},
        {"a turn back first uses up the rest", {0.015f, -0.01f, -0.01f}, {1, 0, -1}},
        {"no travel", {0.0f}, {0}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        WheelAccumulator wheel;

        for (size_t i = 0; i < c.travel.size(); ++i)
            EXPECT_NEAR (wheel.take (c.travel[i], 0.5f), 0.5f * (float) c.steps[i], 1.0e-6f) << i;
    }
}
} // namespace
} // namespace Quorel::UI::Utility
