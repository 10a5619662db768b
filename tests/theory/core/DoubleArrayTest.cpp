/*
 * Checks the path from sorted keys to a compact lookup array. WordGraphBuilder takes keys with
 * integer values in ascending byte order, finish fills a WordGraph from them, and
 * DoubleArrayBuilder turns that graph into a DoubleArray. The array is then read by whole key with
 * find, or byte by byte with follow.
 */
#include "theory/core/DoubleArrayBuilder.h"
#include "theory/core/WordGraphBuilder.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace Quorel::Core::MusicTheory
{
namespace
{
DoubleArray buildArray (WordGraphBuilder& builder, std::size_t* unused = nullptr)
{
    WordGraph graph;
    builder.finish (graph);

    DoubleArray array;
    // A fatal assertion cannot be used here, because it returns without a value and this function
    // has to return an array.
    EXPECT_TRUE (DoubleArrayBuilder (graph).build (array, unused));
    return array;
}

// The map supplies its keys in ascending order, comparing bytes as unsigned values, which is the
// order insert requires.
DoubleArray buildArray (const std::map<std::string, int>& entries)
{
    WordGraphBuilder builder;
    for (const auto& [key, value] : entries)
        EXPECT_TRUE (builder.insert (key, value)) << key;

    return buildArray (builder);
}

TEST (DoubleArray, EmptyBuildHoldsOnlyTheRoot)
{
    WordGraphBuilder builder;
    std::size_t unused = 0;
    const auto array = buildArray (builder, &unused);

    // Even with no keys the array has 256 units. The root takes one, which leaves 255 unused.
    EXPECT_EQ (array.size(), 256u);
    EXPECT_EQ (unused, 255u);

    for (const auto* key : {"", "a", "ab", "\xff"})
        EXPECT_FALSE (array.find (key).has_value()) << key;

    // A default-constructed array has not been built at all, and find must still report a missing
    // key.
    EXPECT_FALSE (DoubleArray().find ("a").has_value());
}

TEST (DoubleArray, FindsWholeKeysOnly)
{
    const auto array = buildArray ({{"ab", 5}, {"b", 9}});

    EXPECT_EQ (array.find ("ab"), 5);
    EXPECT_EQ (array.find ("b"), 9);

    for (const auto* missing : {"a", "abc", "ba", "", "c"})
        EXPECT_FALSE (array.find (missing).has_value()) << missing;

    // Each successful follow moves index one byte further. After "a" there is no value, since "a"
    // is only a prefix, and after "ab" the value is 5.
    std::uint32_t index = DoubleArray::root();
    ASSERT_TRUE (array.follow ('a', index));
    EXPECT_FALSE (array.hasValue (index));
    ASSERT_TRUE (array.follow ('b', index));
    ASSERT_TRUE (array.hasValue (index));
    EXPECT_EQ (array.value (index), 5);
    EXPECT_FALSE (array.follow ('c', index));
}

TEST (DoubleArray, InsertRejectsOutOfOrderAndInvalidKeysAndKeepsGoing)
{
    WordGraphBuilder builder;
    EXPECT_TRUE (builder.insert ("b", 1));
    EXPECT_FALSE (builder.insert ("a", 2));
    EXPECT_FALSE (builder.insert ("ab", 2));
    EXPECT_FALSE (builder.insert ("", 2));
    // The explicit length of 3 is needed because a plain literal would end at the zero byte. Keys
    // containing that byte are refused.
    EXPECT_FALSE (builder.insert (std::string_view ("c\0d", 3), 2));
    EXPECT_FALSE (builder.insert ("c", -1));
    EXPECT_TRUE (builder.insert ("b", 7)); // a repeated key takes the later value
    // "bc" sorts before the refused "c", so accepting it shows that a refused key does not count
    // as the last one inserted.
    EXPECT_TRUE (builder.insert ("bc", 3));
    EXPECT_TRUE (builder.insert ("d", 0));

    const auto array = buildArray (builder);
    EXPECT_EQ (array.find ("b"), 7);
    EXPECT_EQ (array.find ("bc"), 3);
    EXPECT_EQ (array.find ("d"), 0);

    for (const auto* missing : {"a", "ab", "c", "cd"})
        EXPECT_FALSE (array.find (missing).has_value()) << missing;

    // The builder is reusable after finish.
    EXPECT_TRUE (builder.insert ("a", 4));
    // "a" sorts before "d", the last key of the first build, so finish must also restart the order
    // check.
    EXPECT_EQ (buildArray (builder).find ("a"), 4);
}

// After the first digit all three branches continue alike and end in the same value, so they can
// share states. Different values would keep their endings apart.
TEST (DoubleArray, SharedSuffixesAreStoredOnce)
{
    WordGraphBuilder builder;
    for (const auto* key : {"0-3-7", "0-4-7", "1-3-7", "1-4-7", "2-3-7", "2-4-7"})
        builder.insert (key, 1);

    WordGraph graph;
    builder.finish (graph);
    EXPECT_GT (graph.getNumMergingStates(), 0u);
    EXPECT_GT (graph.getNumMergedTransitions(), 0u);

    DoubleArray array;
    ASSERT_TRUE (DoubleArrayBuilder (graph).build (array));
    EXPECT_EQ (array.find ("2-4-7"), 1);
    EXPECT_FALSE (array.find ("2-4").has_value());
}

TEST (DoubleArray, AgreesWithAMapOnRandomKeys)
{
    std::mt19937 random (1234);
    std::uniform_int_distribution<int> length (1, 12), byte (1, 255), letter ('a', 'f'), value (0, 1 << 30);

    std::map<std::string, int> entries;
    // Counting map entries rather than rounds gives 20000 distinct keys even when a random key
    // repeats.
    while (entries.size() < 20000)
    {
        std::string key;
        const auto n = length (random);
        // Mostly a small alphabet, so prefixes and suffixes are shared; sometimes any byte.
        for (int i = 0; i < n; ++i)
            key += static_cast<char> (i % 5 == 4 ? byte (random) : letter (random));

        // Every third entry gets the value 7, so that equal endings with equal values occur and
        // can be merged.
        entries[key] = entries.size() % 3 == 0 ? 7 : value (random);
    }

    const auto array = buildArray (entries);

    for (const auto& [key, expected] : entries)
        ASSERT_EQ (array.find (key), expected) << key;

    for (int i = 0; i < 20000; ++i)
    {
        std::string probe;
        const auto n = length (random);
        for (int j = 0; j < n; ++j)
            probe += static_cast<char> (letter (random));

        // A random probe may happen to be a real key, so the expected result comes from the map
        // and is not assumed to be a miss.
        const auto found = entries.find (probe);
        const auto expected = found != entries.end() ? std::optional<int> (found->second) : std::nullopt;
        ASSERT_EQ (array.find (probe), expected) << probe;
    }
}

TEST (DoubleArray, LargeRelativeOffsetsReadBack)
{
    // The first branch grows the array past 2^21 units before the second branch's children are placed,
    // so the second branch's parent, near the start, needs an extended offset to reach them.
    WordGraphBuilder builder;
    // Each key gets its own value, which prevents endings from merging and keeps the array large.
    // The loops insert 255 * 255 * 19 = 1235475 keys.
    int value = 1;
    std::string key = "a...";

    for (int x = 1; x < 256; ++x)
        for (int y = 1; y < 256; ++y)
            for (int z = 1; z < 20; ++z)
            {
                key[1] = static_cast<char> (x);
                key[2] = static_cast<char> (y);
                key[3] = static_cast<char> (z);
                ASSERT_TRUE (builder.insert (key, value++));
            }

    ASSERT_TRUE (builder.insert ("b1", 11));
    ASSERT_TRUE (builder.insert ("b2", 12));

    const auto array = buildArray (builder);
    // Without this size the lookups below could pass without needing an extended offset.
    ASSERT_GT (array.size(), std::size_t (1) << 21);

    EXPECT_EQ (array.find ("b1"), 11);
    EXPECT_EQ (array.find ("b2"), 12);
    EXPECT_EQ (array.find ("a\x01\x01\x01"), 1);
    // This is the last key of the loops, as hexadecimal 13 is 19, and value has already moved one
    // past it.
    EXPECT_EQ (array.find ("a\xff\xff\x13"), value - 1);
    EXPECT_FALSE (array.find ("b3").has_value());
}

} // namespace
} // namespace Quorel::Core::MusicTheory
