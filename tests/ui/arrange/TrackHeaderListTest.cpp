/*
 * Checks how a list of track headers stacks its rows and reorders tracks by drag and drop. The
 * fixture adds two tracks to the one already there and gives the list the non-master tracks. A
 * drag is played by calling the list's enter, drop and exit handlers with a position, and order()
 * reads the names back from the model, so a drop is judged by the model and not by the widgets.
 */
#include "ui/arrange/TrackHeaderList.h"

#include "sequencer/model/Project.h"

#include "tests/ui/timeline/TimelineTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{
using Core::Sequencer::ActionContext;

struct TrackHeaderListTest : ::testing::Test
{
    // The tracks have to exist before the list is built, since it receives them through its
    // constructor. Bass and Lead come after Keys, which gives the order the tests start from.
    TrackHeaderListTest()
    {
        bass = fixture.main().getTrack (fixture.main().createTrack ({false, "Bass"}, ActionContext::notifyOnly()));
        lead = fixture.main().getTrack (fixture.main().createTrack ({false, "Lead"}, ActionContext::notifyOnly()));
        list = std::make_unique<TrackHeaderList> (fixture.processor(), userTracks(), &selectedTrack, &hoveredTrack,
                                                  &fixture.processor().getClipSelection());
        list->setBounds (0, 0, 170, 300);
    }

    std::list<TrackHeader::TrackPtr> userTracks()
    {
        std::list<TrackHeader::TrackPtr> tracks;

        for (const auto& track : fixture.main().getTracks())
            if (!track->isMaster())
                tracks.push_back (track);

        return tracks;
    }

    juce::String order()
    {
        juce::StringArray names;

        for (const auto& track : userTracks())
            names.add (track->getName());

        return names.joinIntoString (" ");
    }

    // Declared before the list, so that the list is destroyed first, while the processor and the
    // selections it was given still exist.
    Testing::TimelineFixture fixture;
    Utility::SelectedItem<TrackHeader::TrackPtr> selectedTrack;
    Utility::HoveredItem<TrackHeader::TrackPtr> hoveredTrack;
    TrackHeader::TrackPtr bass, lead;
    std::unique_ptr<TrackHeaderList> list;
};

TEST_F (TrackHeaderListTest, StacksOneHeaderPerTrack)
{
    ASSERT_EQ (order(), "Keys Bass Lead");
    ASSERT_EQ (list->getHeaders().size(), 3u);
    // Rows are 55 px high, so each top is the row's index times 55.
    const std::vector<int> tops {0, 55, 110};
    int i = 0;

    for (const auto& header : list->getHeaders())
    {
        EXPECT_EQ (header->getBounds(), juce::Rectangle<int> (0, tops[(size_t) i], 170, 55));
        ++i;
    }

    EXPECT_TRUE (list->isInterestedInTrack (bass));
    EXPECT_FALSE (list->isInterestedInTrack (fixture.master()));
}

TEST_F (TrackHeaderListTest, ADropMovesTheTrackAfterTheTargetInOneStep)
{
    struct Row
    {
        const char* name;
        int y;
        const char* expected;
    };

    // The first header's upper 11 pixels (20 % of 55) belong to the top of the list.
    const Row rows[] = {
        {"above the first header's upper fifth goes to the top", 10, "Lead Keys Bass"},
        {"below the first header's upper fifth goes after it", 12, "Keys Lead Bass"},
        {"onto its own header changes nothing", 150, "Keys Bass Lead"},
    };

    auto& undo = fixture.processor().getUndoManager();

    // Each row relies on starting from "Keys Bass Lead", so a drop that moved something is undone
    // before the next one.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto steps = undo.getUndoDescriptions().size();
        // Lead is the dragged track in each row. At 150 it is over its own header, which spans 110
        // to 165.
        list->trackDragEnter (lead, {10, row.y});
        list->trackDropped (lead, {10, row.y});

        EXPECT_EQ (order(), row.expected);

        if (order() != "Keys Bass Lead")
        {
            EXPECT_EQ (undo.getUndoDescriptions().size(), steps + 1);
            EXPECT_EQ (undo.getUndoDescription(), "Reorder Track");
            undo.undo();
            EXPECT_EQ (order(), "Keys Bass Lead");
        }
        else
        {
            EXPECT_EQ (undo.getUndoDescriptions().size(), steps) << "a drop onto itself makes no step";
        }
    }
}

TEST_F (TrackHeaderListTest, TheDropLineShowsWhileATargetIsHeld)
{
    // At 60 the pointer is 5 px into Bass's header, yet the target is Keys, the track above: a
    // drop here would land between the two. The line is therefore looked for in row 54, the last
    // of Keys's header.
    list->trackDragEnter (lead, {10, 60});
    EXPECT_EQ (list->getDropTargetUid(), fixture.keys()->getUid());
    auto image = list->createComponentSnapshot (list->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (80, 54), juce::Colour (0xFF5EADB2));

    list->trackDragExit (lead, {10, 60});
    // A uid of 0 stands for no target.
    EXPECT_EQ (list->getDropTargetUid(), 0u);
    image = list->createComponentSnapshot (list->getLocalBounds(), true, 1.0f);
    EXPECT_NE (image.getPixelAt (80, 54), juce::Colour (0xFF5EADB2));
}

} // namespace
} // namespace Quorel::UI::Layout
