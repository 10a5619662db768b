/*
 * Covers the binary form shared by drag descriptions: a list is written under a type and a
 * property name, then read back as a tree or as its records. Damaged or foreign input must come
 * back as an invalid tree and a void var.
 */
#include "ui/timeline/DragDescriptionTree.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Utility
{
namespace
{
// Each int stands for one byte, 0 to 255. Appending one byte from the int's address takes its
// lowest byte on a little-endian machine.
juce::var descriptionOf (std::initializer_list<int> bytes)
{
    juce::MemoryBlock block;
    for (auto byte : bytes)
        block.append (&byte, 1);
    return juce::var (block);
}

TEST (DragDescriptionTreeTest, AWrittenDescriptionReadsBackWithItsRecords)
{
    // The records come first in the list and further values follow. The data output receives the
    // whole list, here the record array and "extra".
    const juce::Array<juce::var> list {juce::var (juce::Array<juce::var> {1, 2}), "extra"};
    const auto description = DragDescriptionTree::write ("clips", "data", list);

    const auto tree = DragDescriptionTree::read (description);
    EXPECT_TRUE (tree.hasType ("clips"));

    juce::var data;
    const auto records = DragDescriptionTree::records (description, "clips", "data", &data);
    ASSERT_TRUE (records.isArray());
    EXPECT_EQ (records.size(), 2);
    EXPECT_EQ (data.size(), 2);
    // Asking for another type gives void, not an empty array, so a caller can tell a foreign drag
    // from one without records.
    EXPECT_TRUE (DragDescriptionTree::records (description, "notes", "data").isVoid());
}

TEST (DragDescriptionTreeTest, DescriptionsThatClaimMoreThanTheyHoldGiveNoTree)
{
    struct Case
    {
        const char* name;
        juce::var description;
    };

    // 24 bytes: the framework's reader looped over 2^31 - 1 properties for minutes, and reserved
    // room for a child count near 2^31.
    const Case cases[] = {
        {"2^31 - 1 properties",
         descriptionOf ({'t', 0, 4, 0xff, 0xff, 0xff, 0x7f, 'p', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"a child count near 2^31",
         descriptionOf ({'t', 0, 1, 0, 4, 0xff, 0xff, 0xff, 0x7f, 'c', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"no bytes", juce::var (juce::MemoryBlock())},
        {"not binary", juce::var ("clips")},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FALSE (DragDescriptionTree::read (c.description).isValid());
        EXPECT_TRUE (DragDescriptionTree::records (c.description, "t", "p").isVoid());
    }
}

} // namespace
} // namespace Quorel::UI::Utility
