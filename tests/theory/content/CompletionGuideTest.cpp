/*
 * Checks the order in which CompletionCursor hands out the keys below a prefix: highest value
 * first, equal values in key order. Trie runs the whole chain, from WordGraphBuilder through the
 * finished graph to a DoubleArray and its CompletionGuide, and the tests compare what its walk
 * collects with expected lists. The guide is built from both the graph and the array, so the array
 * has to be built first.
 */
#include "theory/content/CompletionGuide.h"

#include "theory/core/DoubleArrayBuilder.h"
#include "theory/core/WordGraphBuilder.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using namespace Quorel::Core::MusicTheory;

struct Trie
{
    explicit Trie (std::vector<std::pair<std::string, int>> keys)
    {
        WordGraphBuilder builder;
        for (const auto& [key, value] : keys)
            EXPECT_TRUE (builder.insert (key, value));

        WordGraph graph;
        builder.finish (graph);
        EXPECT_TRUE (DoubleArrayBuilder (graph).build (array));
        EXPECT_TRUE (CompletionGuideBuilder (graph, array).build (guide));
    }

    // Follows the prefix byte by byte from the root and gives an empty list at the first byte
    // without an edge, before a cursor exists. Otherwise the cursor starts at the index reached,
    // and its keys come back whole, prefix included.
    std::vector<std::pair<std::string, int>> complete (const std::string& prefix) const
    {
        std::vector<std::pair<std::string, int>> result;
        auto index = DoubleArray::root();

        for (const auto c : prefix)
            if (!array.follow (static_cast<std::uint8_t> (c), index))
                return result;

        CompletionCursor cursor (array, guide);
        cursor.start (index, prefix);
        while (cursor.next())
            result.emplace_back (cursor.key(), cursor.value());
        return result;
    }

    DoubleArray array;
    CompletionGuide guide;
};

using Completions = std::vector<std::pair<std::string, int>>;

TEST (CompletionGuide, EqualValuesComeInKeyOrder)
{
    const Trie trie ({{"ab", 5}, {"ac", 5}, {"b", 5}});
    EXPECT_EQ (trie.complete (""), (Completions {{"ab", 5}, {"ac", 5}, {"b", 5}}));
}

TEST (CompletionGuide, BestValueFirst)
{
    const Trie trie ({{"ab", 1}, {"b", 9}});
    EXPECT_EQ (trie.complete (""), (Completions {{"b", 9}, {"ab", 1}}));

    const Trie counts ({{"0_maj-5_maj", 3}, {"0_maj-7_7", 12}, {"0_maj-9_min", 7}, {"2_min-7_7", 30}});
    EXPECT_EQ (counts.complete ("0_maj-"), (Completions {{"0_maj-7_7", 12}, {"0_maj-9_min", 7}, {"0_maj-5_maj", 3}}));
}

TEST (CompletionGuide, APrefixThatIsAKeyIsItsOwnCompletion)
{
    const Trie trie ({{"a", 2}, {"ab", 4}, {"abc", 1}});
    // The value decides, not the length: "a" with 2 falls between "ab" with 4 and "abc" with 1.
    EXPECT_EQ (trie.complete ("a"), (Completions {{"ab", 4}, {"a", 2}, {"abc", 1}}));
    EXPECT_EQ (trie.complete ("abc"), (Completions {{"abc", 1}}));
}

TEST (CompletionGuide, NothingUnderADeadPrefixOrAnEmptyGuide)
{
    const Trie trie ({{"ab", 1}});
    EXPECT_TRUE (trie.complete ("b").empty());

    DoubleArray array;
    CompletionGuide guide;
    CompletionCursor cursor (array, guide);
    cursor.start (0, "");
    EXPECT_FALSE (cursor.next());
}

TEST (CompletionGuide, EveryKeyComesOnceInDescendingOrder)
{
    std::vector<std::pair<std::string, int>> keys;
    for (int i = 0; i < 300; ++i)
    {
        std::string key ("k");
        key += std::to_string (1000 + i);
        // 37 and 101 share no factor, so 300 keys give each value from 0 to 100 two or three times
        // (i = 0 and i = 101 both give 0). Neighbours may therefore be equal, hence the GE below.
        keys.emplace_back (key, (i * 37) % 101);
    }

    const Trie trie (keys);
    const auto completions = trie.complete ("k");
    ASSERT_EQ (completions.size(), keys.size());

    std::set<std::string> seen;
    for (size_t i = 0; i < completions.size(); ++i)
    {
        EXPECT_TRUE (seen.insert (completions[i].first).second);
        if (i > 0)
        {
            EXPECT_GE (completions[i - 1].second, completions[i].second);
        }
    }
}

} // namespace
