#include "transforms/core/NoteLengths.h"

#include <gtest/gtest.h>

namespace Quorel::Core::Sequencer
{
namespace
{

TEST (NoteLengths, EveryNameWithItsTicks)
{
    struct Row
    {
        int index;
        const char* name;
        float ticks;
    };

    const Row rows[] = {
        {0, "1/1", 3840},  {1, "1/1d", 5760},  {2, "1/1t", 2560}, {3, "1/2", 1920},   {4, "1/2d", 2880},
        {5, "1/2t", 1280}, {6, "1/4", 960},    {7, "1/4d", 1440}, {8, "1/4t", 640},   {9, "1/8", 480},
        {10, "1/8d", 720}, {11, "1/8t", 320},  {12, "1/16", 240}, {13, "1/16d", 360}, {14, "1/16t", 160},
        {15, "1/32", 120}, {16, "1/32d", 180}, {17, "1/32t", 80},
    };

    const auto& names = NoteLengths::getNames();
    ASSERT_EQ (names.size(), (int) std::size (rows));

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.index);
        EXPECT_EQ (names[row.index], row.name);
        EXPECT_EQ (NoteLengths::toTicks (row.index), row.ticks);
    }

    EXPECT_EQ (names[NoteLengths::quarter], "1/4");
    EXPECT_EQ (names[NoteLengths::eighth], "1/8");
}

TEST (NoteLengths, IndicesOutsideTheList)
{
    // Stored properties may hold any int: below the list a whole note without a factor, past it the
    // 1/32 base with the factor of the index's place.
    const std::pair<int, float> rows[] = {{-1, 3840}, {-2, 3840}, {-4, 3840}, {18, 120}, {19, 180}, {20, 80}};

    for (const auto& [index, ticks] : rows)
        EXPECT_EQ (NoteLengths::toTicks (index), ticks) << index;
}

} // namespace
} // namespace Quorel::Core::Sequencer
