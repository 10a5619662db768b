/*
 * Tests UntrustedValueTree on byte streams in JUCE's binary ValueTree format, both genuine and
 * forged. The Bytes helper puts a stream together, either through JUCE's own writer or piece by
 * piece with false counts, sizes and text. isWellFormed then judges the bytes, and read is
 * expected to return a tree for good input and an invalid one otherwise. Beyond refusal, the tests
 * cover what is repaired instead: broken UTF-8 is replaced and numbers that are not finite are
 * dropped. The last test sets a size limit on a file.
 */
#include "theory/content/UntrustedValueTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Quorel::Core::Data
{
namespace
{

/** Writes the framework's binary format piece by piece, so that a test can lie about any count. */
struct Bytes
{
    // Writes the text as UTF-8 with its terminating zero, which is how the format stores names and
    // types.
    Bytes& text (const char* s)
    {
        out.writeString (s);
        return *this;
    }

    // A compressed int is a length byte followed by that many bytes, lowest first: 200 becomes 1,
    // 200, and 0 is a single zero byte. A negative value sets the top bit of the length byte.
    Bytes& count (int value)
    {
        out.writeCompressedInt (value);
        return *this;
    }

    // For bytes the other helpers would never write, such as an oversized count or text without
    // its terminator. The values are given as 0 to 255.
    Bytes& raw (std::initializer_list<int> values)
    {
        for (auto v : values)
            out.writeByte (static_cast<char> (v));
        return *this;
    }

    Bytes& tree (const juce::ValueTree& t)
    {
        t.writeToStream (out);
        return *this;
    }

    bool isWellFormed() const { return UntrustedValueTree::isWellFormed (out.getData(), out.getDataSize()); }
    // Returns a copy, so the block outlives the temporary Bytes object at the end of a chain of
    // calls.
    juce::MemoryBlock block() const { return out.getMemoryBlock(); }

    juce::MemoryOutputStream out;
};

juce::ValueTree treeWithEveryKindOfValue()
{
    juce::ValueTree root ("root");
    root.setProperty ("int", 7, nullptr);
    // 2^40 does not fit into an int, so this value has to be stored as a 64-bit one.
    root.setProperty ("int64", juce::int64 {1} << 40, nullptr);
    root.setProperty ("yes", true, nullptr);
    root.setProperty ("no", false, nullptr);
    root.setProperty ("double", 0.25, nullptr);
    root.setProperty ("string", "text", nullptr);
    root.setProperty ("void", juce::var(), nullptr);
    root.setProperty ("binary", juce::var (juce::MemoryBlock ("abc", 3)), nullptr);
    juce::Array<juce::var> inner {1, "two"};
    // An array within an array, so that reading has to descend through values as well as through
    // children.
    root.setProperty ("array", juce::Array<juce::var> {3.5, juce::var (inner)}, nullptr);

    juce::ValueTree child ("child");
    child.setProperty ("name", "value", nullptr);
    child.appendChild (juce::ValueTree ("grandchild"), nullptr);
    root.appendChild (child, nullptr);
    root.appendChild (juce::ValueTree ("second"), nullptr);
    return root;
}

TEST (UntrustedValueTreeTest, WrittenTreesAreReadBackWholeAndNoPrefixOfThemPasses)
{
    const auto original = treeWithEveryKindOfValue();
    Bytes bytes;
    bytes.tree (original);

    const auto read = UntrustedValueTree::read (bytes.out.getData(), bytes.out.getDataSize(), "test");
    EXPECT_TRUE (read.isEquivalentTo (original));

    // Whatever follows a tree is ignored, as the framework ignores it.
    Bytes withTail;
    withTail.tree (original).raw ({0xff, 0xff, 0x01});
    EXPECT_TRUE (withTail.isWellFormed());

    // The tree ends with a child count that has to be read, so leaving off even one byte must make
    // the data incomplete. Size 0, with no bytes at all, is included.
    for (size_t size = 0; size < bytes.out.getDataSize(); ++size)
        EXPECT_FALSE (UntrustedValueTree::isWellFormed (bytes.out.getData(), size)) << size << " bytes";
}

TEST (UntrustedValueTreeTest, CountsAndSizesBeyondTheBytesLeftAreRefused)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };

    // A tree is its type, a property count, the properties, a child count and the children. A
    // property is a name, a size, a marker byte and the data, and the size includes the marker:
    // the array case gives 6 for its marker and a five-byte count. The bytes 4, 0, 0, 0, 0x10 are
    // a count of 0x10000000, or 2^28, with almost nothing behind it.
    const Case cases[] = {
        // The framework reserves room for every child it is told of.
        {"child count near 2^28", Bytes().text ("t").count (0).raw ({4, 0, 0, 0, 0x10}).block()},
        // ...and loops over every property and array element.
        {"property count near 2^31", Bytes().text ("t").raw ({4, 0xff, 0xff, 0xff, 0x7f}).count (0).block()},
        {"array count near 2^31",
         Bytes().text ("t").count (1).text ("p").count (6).raw ({7, 4, 0xff, 0xff, 0xff, 0x7f}).count (0).block()},
        // ...and allocates a binary value at the size it is given.
        {"binary of 2 GB",
         Bytes().text ("t").count (1).text ("p").raw ({4, 0xff, 0xff, 0xff, 0x7f, 8}).count (0).block()},
        {"string longer than the bytes",
         Bytes().text ("t").count (1).text ("p").count (200).raw ({5, 'a', 0}).count (0).block()},
        {"unknown marker skipping past the end",
         Bytes().text ("t").count (1).text ("p").count (50).raw ({42}).count (0).block()},
        {"negative count", Bytes().text ("t").raw ({0x81, 1}).count (0).block()},
        {"count of INT_MIN", Bytes().text ("t").raw ({0x84, 0, 0, 0, 0x80}).count (0).block()},
        {"compressed int of five bytes", Bytes().text ("t").raw ({5, 1, 0, 0, 0, 0}).count (0).block()},
        {"int value with a wrong size",
         Bytes().text ("t").count (1).text ("p").count (3).raw ({1, 0, 0, 0, 0}).count (0).block()},
        {"array shorter than its size",
         Bytes().text ("t").count (1).text ("p").count (9).raw ({7, 1, 0}).raw ({0, 0, 0, 0, 0, 0}).count (0).block()},
        {"empty type", Bytes().text ("").count (0).count (0).block()},
        {"empty child type", Bytes().text ("t").count (0).count (1).text ("").count (0).count (0).block()},
        {"empty property name", Bytes().text ("t").count (1).text ("").count (0).count (0).block()},
        {"type without its terminator", Bytes().raw ({'t', 'y'}).block()},
        // The framework's reader compares a repeated name's values: two empty binary values meet in a
        // memcmp of null.
        {"a name twice, each an empty binary value",
         Bytes().text ("t").count (2).text ("a").count (1).raw ({8}).text ("a").count (1).raw ({8}).count (0).block()},
        {"a name twice in a child", Bytes()
                                        .text ("t")
                                        .count (0)
                                        .count (1)
                                        .text ("c")
                                        .count (3)
                                        .text ("a")
                                        .count (0)
                                        .text ("b")
                                        .count (0)
                                        .text ("a")
                                        .count (0)
                                        .count (0)
                                        .block()},
        {"two names the same once mended",
         Bytes().text ("t").count (2).raw ({'a', 0xff, 0}).count (0).raw ({'a', 0xfe, 0}).count (0).count (0).block()},
    };

    // In the last case the names 'a' 0xff and 'a' 0xfe differ as bytes, but both are mended to
    // "a?". Repeated names must therefore be looked for after mending.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FALSE (UntrustedValueTree::isWellFormed (c.bytes.getData(), c.bytes.getSize()));
        EXPECT_FALSE (UntrustedValueTree::read (c.bytes.getData(), c.bytes.getSize(), "test").isValid());
    }
}

TEST (UntrustedValueTreeTest, AnEmptyBinaryValueAndNamesSharingAPrefixAreRead)
{
    // The size 1 covers the marker alone, so "a" and "b" are binary values of no bytes, and "ab"
    // with size 0 has no value. The name "ab" starts like "a" but must not be taken for a repeat
    // of it.
    const auto block = Bytes()
                           .text ("t")
                           .count (3)
                           .text ("a")
                           .count (1)
                           .raw ({8})
                           .text ("ab")
                           .count (0)
                           .text ("b")
                           .count (1)
                           .raw ({8})
                           .count (0)
                           .block();

    const auto tree = UntrustedValueTree::read (block.getData(), block.getSize(), "test");
    ASSERT_EQ (tree.getNumProperties(), 3);
    // An empty binary value must still be a binary value, not a missing one.
    ASSERT_NE (tree["a"].getBinaryData(), nullptr);
    EXPECT_EQ (tree["a"].getBinaryData()->getSize(), 0u);
    EXPECT_TRUE (tree.hasProperty ("ab"));
}

TEST (UntrustedValueTreeTest, TextThatIsNotUtf8IsMendedWhereItLies)
{
    // A broken type, property name, string value and array element, each of which the framework's
    // string functions would read past its end.
    const auto bytes = Bytes()
                           .raw ({'t', 0xe2, 0})
                           .count (2)
                           .raw ({'n', 0xff, 0})
                           .count (5)
                           .raw ({5, 'a', 0xe2, 0x82, 0})
                           .text ("array")
                           .count (8)
                           .raw ({7})
                           .count (1)
                           .count (3)
                           .raw ({5, 0xc0, 0})
                           .count (0)
                           .block();

    ASSERT_TRUE (UntrustedValueTree::isWellFormed (bytes.getData(), bytes.getSize()));
    const auto tree = UntrustedValueTree::read (bytes.getData(), bytes.getSize(), "test");

    EXPECT_EQ (tree.getType().toString(), "t?");
    EXPECT_EQ (tree["n?"].toString(), "a??");
    ASSERT_TRUE (tree["array"].isArray());
    EXPECT_EQ (tree["array"][0].toString(), "?");

    // Well-formed text is taken as it was written.
    juce::ValueTree written ("t");
    written.setProperty ("name", juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9 \xe2\x82\xac")), nullptr);
    const auto again = Bytes().tree (written).block();
    EXPECT_TRUE (UntrustedValueTree::read (again.getData(), again.getSize(), "test").isEquivalentTo (written));
}

TEST (UntrustedValueTreeTest, NestingIsLimited)
{
    // With children, depth is the number of trees on the path, including the root: 3 gives three
    // levels. With arrays, the root takes one level and the value is wrapped depth - 1 times, so 3
    // gives [[1]].
    const auto nested = [] (int depth, bool inArrays)
    {
        juce::ValueTree root ("level");
        if (inArrays)
        {
            juce::var value = 1;
            for (int i = 1; i < depth; ++i)
                value = juce::Array<juce::var> {value};
            root.setProperty ("p", value, nullptr);
            return root;
        }

        auto tip = root;
        for (int i = 1; i < depth; ++i)
        {
            juce::ValueTree child ("level");
            tip.appendChild (child, nullptr);
            // A ValueTree is a handle to shared data, so this moves one level down without
            // copying, while root keeps hold of the whole chain.
            tip = child;
        }
        return root;
    };

    for (const bool inArrays : {false, true})
    {
        SCOPED_TRACE (inArrays ? "arrays" : "children");
        Bytes deepest, tooDeep;
        // One level below the limit must pass and one above must fail, for arrays just as for
        // children.
        deepest.tree (nested (UntrustedValueTree::maxDepth - 1, inArrays));
        tooDeep.tree (nested (UntrustedValueTree::maxDepth + 1, inArrays));
        EXPECT_TRUE (deepest.isWellFormed());
        EXPECT_FALSE (tooDeep.isWellFormed());
    }
}

TEST (UntrustedValueTreeTest, NumbersThatAreNotFiniteAreRemoved)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<double>::infinity();

    juce::ValueTree root ("root");
    root.setProperty ("nan", nan, nullptr);
    root.setProperty ("kept", 2.5, nullptr);
    // Removal has to work at any depth and keep the other elements: this array must come back as
    // 1.0 and an inner array holding just 4, so two elements and one.
    root.setProperty ("array", juce::Array<juce::var> {1.0, -infinity, juce::Array<juce::var> {nan, 4}}, nullptr);
    juce::ValueTree child ("child");
    child.setProperty ("id", infinity, nullptr);
    root.appendChild (child, nullptr);

    Bytes bytes;
    bytes.tree (root);
    const auto read = UntrustedValueTree::read (bytes.out.getData(), bytes.out.getDataSize(), "test");

    ASSERT_TRUE (read.isValid());
    EXPECT_FALSE (read.hasProperty ("nan"));
    EXPECT_EQ (static_cast<double> (read["kept"]), 2.5);
    const auto* array = read["array"].getArray();
    ASSERT_NE (array, nullptr);
    ASSERT_EQ (array->size(), 2);
    ASSERT_NE ((*array)[1].getArray(), nullptr);
    EXPECT_EQ ((*array)[1].getArray()->size(), 1);
    // The same applies to the properties of children, while the child itself stays.
    EXPECT_FALSE (read.getChild (0).hasProperty ("id"));
}

TEST (UntrustedValueTreeTest, FilesLargerThanTheLimitAreNotRead)
{
    const juce::TemporaryFile temporary;
    Bytes bytes;
    bytes.tree (treeWithEveryKindOfValue());
    ASSERT_TRUE (temporary.getFile().replaceWithData (bytes.out.getData(), bytes.out.getDataSize()));

    // The limit is inclusive: a file of exactly this size is read, and a limit one byte smaller
    // refuses it. The content is valid, so size alone decides.
    const auto size = temporary.getFile().getSize();
    EXPECT_TRUE (UntrustedValueTree::readFile (temporary.getFile(), size).isValid());
    EXPECT_FALSE (UntrustedValueTree::readFile (temporary.getFile(), size - 1).isValid());
}

} // namespace
} // namespace Quorel::Core::Data
