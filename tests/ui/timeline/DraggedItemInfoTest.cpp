/*
 * Tests the payloads of clip and track drags. The first half sends them through toVar() and
 * fromVar(), with intact, damaged and foreign input; the second builds them from real clips and
 * tracks and checks which ones are listed and in what order. Reading reports no error: a
 * description that cannot be used gives an info with no items and default values, so callers have
 * to look at the items.
 */
#include "ui/timeline/DraggedItemInfo.h"
#include "ui/timeline/ClipDragging.h"
#include "ui/timeline/DraggedTrackInfo.h"

#include "tests/ui/timeline/TimelineTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Utility
{
namespace
{
using Record = DraggedItemInfo::Record;

/** The wire form of a clip drag with whatever property value the row gives. */
juce::var treeWith (const char* type, const char* property, const juce::var& value)
{
    juce::ValueTree tree (type);
    tree.setProperty (property, value, nullptr);
    juce::MemoryOutputStream stream;
    // Writing the tree by hand allows property values that toVar() would not produce, such as a
    // number in place of the array.
    tree.writeToStream (stream);
    return juce::var (stream.getMemoryBlock());
}

juce::var record (std::initializer_list<juce::var> uids) { return juce::Array<juce::var> (uids); }

TEST (DraggedItemInfo, RoundTripsThroughItsWireFormIncludingUidsAboveTheSignedRange)
{
    DraggedItemInfo info;
    info.imageOffsetX = -37.5f;
    info.isExternal = true;
    // Uids are unsigned 32-bit values. Held in a signed 32-bit int, 0xFFFFFFF0 would turn into
    // -16, so these records fail the comparison if the conversion back loses the upper half of the
    // range.
    info.items = {{1, 2, 3}, {0xFFFFFFF0u, 0x80000001u, 7}};

    const auto back = DraggedItemInfo::fromVar (info.toVar());
    EXPECT_TRUE (DraggedItemInfo::isDraggedItemInfo (info.toVar()));
    EXPECT_EQ (back.items, info.items);
    EXPECT_EQ (back.imageOffsetX, -37.5f);
    EXPECT_TRUE (back.isExternal);

    DraggedTrackInfo tracks;
    tracks.imageOffsetY = 12.0f;
    tracks.items = {{4, 0x90000000u}};
    const auto trackBack = DraggedTrackInfo::fromVar (tracks.toVar());
    EXPECT_EQ (trackBack.items, tracks.items);
    EXPECT_EQ (trackBack.imageOffsetY, 12.0f);
    EXPECT_FALSE (DraggedItemInfo::isDraggedItemInfo (tracks.toVar())) << "a track drag is no clip drag";
}

// The rows go from input that is no tree at all, through trees of the wrong type or shape, to a
// list in which a single record is bad.
TEST (DraggedItemInfo, RefusesDamagedAndForeignDescriptionsWithoutACrash)
{
    // A valid record placed ahead of the bad ones. With {1, 2, 3} followed by {1, 2} the result
    // must be no items, not one, so that a drag is never carried out in part.
    const auto good = record ({1, 2, 3});
    juce::MemoryBlock garbage;
    for (int i = 0; i < 64; ++i)
        garbage.append ("\x07\xff\x00\x7f", 4);
    // Copies the block while the temporary var that owns it is still alive; a pointer to it would
    // dangle after this statement.
    auto truncated = *DraggedItemInfo().toVar().getBinaryData();
    truncated.setSize (truncated.getSize() / 2);

    struct Row
    {
        const char* name;
        juce::var description;
    };
    const Row rows[] {
        {"a void var", juce::var()},
        {"a plain string", juce::var ("DraggedItemInfo")},
        {"empty binary data", juce::var (juce::MemoryBlock())},
        {"random bytes", juce::var (garbage)},
        {"a truncated tree", juce::var (truncated)},
        {"another tree type", treeWith ("Something", "DraggedItemInfoData", juce::Array<juce::var> {})},
        {"data that is no array", treeWith ("DraggedItemInfo", "DraggedItemInfoData", 5)},
        {"an empty data array", treeWith ("DraggedItemInfo", "DraggedItemInfoData", juce::Array<juce::var> {})},
        {"items that are no array",
         treeWith ("DraggedItemInfo", "DraggedItemInfoData", juce::Array<juce::var> {"x", true, 1.0})},
        {"one record of two uids spoils the rest",
         treeWith ("DraggedItemInfo", "DraggedItemInfoData",
                   juce::Array<juce::var> {juce::Array<juce::var> {good, record ({1, 2})}, false, 0.0})},
        {"a record that is a number", treeWith ("DraggedItemInfo", "DraggedItemInfoData",
                                                juce::Array<juce::var> {juce::Array<juce::var> {good, 9}, false, 0.0})},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto info = DraggedItemInfo::fromVar (row.description);
        EXPECT_TRUE (info.items.empty());
        EXPECT_FALSE (info.isExternal);
        EXPECT_EQ (info.imageOffsetX, 0.0f);
        // The track reader gets the same rows, as a drop target can be offered a drag of either
        // kind.
        EXPECT_TRUE (DraggedTrackInfo::fromVar (row.description).items.empty());
    }

    // Without the flag and the offset the records still read; the missing values read as 0 and false.
    // The record list is wrapped in a var: braces around one array alone may copy it instead.
    const auto short_ = DraggedItemInfo::fromVar (treeWith (
        "DraggedItemInfo", "DraggedItemInfoData", juce::Array<juce::var> {juce::var (juce::Array<juce::var> {good})}));
    EXPECT_EQ (short_.items, (std::vector<Record> {{1, 2, 3}}));
    EXPECT_FALSE (short_.isExternal);
}

struct DragFixture : ::testing::Test
{
    // Must come before the clips, whose initialisers add them to its arrangement: a covers ticks 0
    // to 960 and b follows from 960 to 1920.
    Testing::TimelineFixture fixture;
    std::shared_ptr<Core::Sequencer::Clip> a = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, 960.0);
    std::shared_ptr<Core::Sequencer::Clip> b = fixture.addClip (fixture.main(), *fixture.keys(), 960.0, 960.0);
};

TEST_F (DragFixture, ListsTheAnchorFirstAndOnce)
{
    // The anchor b is also in the set, after a in time. It has to move to the front and must not
    // be listed again, which gives b, a.
    const DraggedItemInfo info (b, {a, b}, -20.0f, false);
    ASSERT_EQ (info.items.size(), 2u);
    EXPECT_EQ (info.items[0], (Record {fixture.main().getUid(), fixture.keys()->getUid(), b->getUid()}));
    EXPECT_EQ (info.items[1].clipUid, a->getUid());

    // Without an anchor the set is ignored: a is passed in but not listed.
    const DraggedItemInfo capture (nullptr, {a}, -20.0f, true);
    EXPECT_TRUE (capture.items.empty()) << "the MIDI-capture drag names no clip";
    EXPECT_TRUE (capture.isExternal);
}

TEST_F (DragFixture, ATrackDragLeavesMasterTracksOut)
{
    // A master as the anchor means no drag at all, even though the selection holds a track that
    // could be dragged.
    EXPECT_FALSE (makeTrackDragDescription (fixture.master(), {fixture.keys()}, std::nullopt).has_value());

    // Here the anchor is an ordinary track, so the master and the null entry are skipped and the
    // rest goes ahead. The anchor is in the set too and still gives one record.
    const auto info = makeTrackDragDescription (fixture.keys(), {fixture.master(), fixture.keys(), nullptr},
                                                juce::Point<int> (3, -8));
    ASSERT_TRUE (info.has_value());
    EXPECT_EQ (info->items,
               (std::vector<DraggedTrackInfo::Record> {{fixture.main().getUid(), fixture.keys()->getUid()}}));
    // The vertical offset comes from the y of the point: (3, -8) gives -8.
    EXPECT_EQ (info->imageOffsetY, -8.0f);
}

} // namespace
} // namespace Quorel::UI::Utility
