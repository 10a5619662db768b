#include "state/keys/KeyStateCache.h"

#include <gtest/gtest.h>

#include <array>

namespace Quorel
{
namespace
{

struct KeyStateCacheTest : ::testing::Test
{
    std::array<std::atomic<std::uint32_t>, KeyStateCache::numKeys> states {};
    KeyStateCache cache {2, states.data()};
    KeyStateCache other {3, states.data()};
};

TEST_F (KeyStateCacheTest, BitsOfOneOwnerLeaveTheOthersAlone)
{
    other.setKey (60, true);
    cache.setKey (60, true);
    cache.toggleState (61);
    EXPECT_EQ (states[60].load(), 0b1100u);
    EXPECT_TRUE (cache.hasState (61));

    cache.setKey (60, false);
    cache.toggleState (61);
    EXPECT_EQ (states[60].load(), 0b1000u);
    EXPECT_FALSE (cache.hasState (61));

    // Keys outside the keyboard are ignored.
    cache.setKey (127, true);
    cache.setKey (-1, true);
    cache.toggleState (200);
    EXPECT_FALSE (cache.hasState (127));
}

TEST_F (KeyStateCacheTest, SetAllCoversEveryKeyWhileTheListsStopAt115)
{
    cache.setAll (true);
    for (int key = 0; key < KeyStateCache::numKeys; ++key)
        EXPECT_TRUE (cache.hasState (key)) << key;
    EXPECT_EQ (cache.getKeys (true).size(), 116u);
    EXPECT_EQ (cache.getKeys (true).back(), 115);
    EXPECT_TRUE (cache.getKeys (false).empty());

    // A writer may mark a key above the lists on its own; clearing all must not leave it set.
    cache.setKey (120, true);
    cache.setAll (false);
    for (const int key : {0, 115, 116, 120, 126})
        EXPECT_FALSE (cache.hasState (key)) << key;
    EXPECT_EQ (cache.getKeys (false).size(), 116u);
}

TEST_F (KeyStateCacheTest, ListsAreRebuiltAfterChanges)
{
    cache.setKeys ({40, 36, 130, 120}, true);
    EXPECT_EQ (cache.getKeys (true), (std::vector<int> {36, 40}));
    EXPECT_TRUE (cache.hasState (120));

    // setState does not mark the lists; the next marked change brings them up to date.
    cache.setState (50, true);
    EXPECT_EQ (cache.getKeys (true), (std::vector<int> {36, 40}));
    cache.setKey (36, false);
    EXPECT_EQ (cache.getKeys (true), (std::vector<int> {40, 50}));

    cache.clear();
    EXPECT_TRUE (cache.getKeys (true).empty());
    EXPECT_EQ (cache.getKeys (false).size(), 116u);
    EXPECT_FALSE (cache.hasState (120));
}

} // namespace
} // namespace Quorel
