/*
 * Tests the lanes that show the tracks' contents: their heights and reuse when the track list
 * changes, the length of the content, the link between clip and track selection, and a recording
 * in progress. The first three tests build a TrackContentList on its own over the fixture's
 * timeline and selections. The last one goes through the whole arranger view and renders audio
 * blocks to bring the recorder from count-in to recording.
 */
#include "ui/arrange/lanes/TrackContentList.h"

#include "ui/arrange/ArrangerTrackViewComponent.h"

#include "tests/ui/arrange/ArrangeTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{
using Core::Sequencer::ActionContext;
constexpr double bar = 3840.0;

struct TrackContentListTest : ::testing::Test
{
    // Runs before a test builds its list, so the list starts with these two tracks besides Keys.
    TrackContentListTest()
    {
        for (const auto* name : {"Bass", "Pad"})
            fixture.main().createTrack ({false, name}, ActionContext::notifyOnly());
    }

    std::list<TrackContent::TrackPtr> userTracks() { return fixture.main().getNonMasterTracks(); }

    Testing::ArrangeFixture fixture;
    // Built on the fixture's processor, so it has to be declared after the fixture.
    Testing::TestTimeline timeline {fixture.processor()};
    Utility::HoveredItem<TrackContent::TrackPtr> hoveredTrack;
};

TEST_F (TrackContentListTest, NewTrackOrdersReuseTheirLanesAndRemovedTracksLoseOnlyTheirs)
{
    TrackContentList list (fixture.processor(), userTracks(), &timeline, &fixture.selectedTrack, &fixture.clips(),
                           &hoveredTrack);
    list.setSize (1000, 100);
    // Remembers each lane object by its track's uid, to tell a kept lane from a rebuilt one. The
    // pointers are only compared later and not followed, since a removed track's lane may be gone
    // by then.
    std::map<unsigned int, TrackContent*> lanes;
    for (const auto& [uid, lane] : list.getLanes())
        lanes[uid] = lane.get();

    std::vector<int> heights;
    for (const auto& [uid, lane] : list.getLanes())
        heights.push_back (lane->getHeight());
    // Lanes take 55 px each from the top: the first gets 55, the second the 45 that are left and
    // the third nothing.
    EXPECT_EQ (heights, (std::vector<int> {55, 45, 0})) << "three lanes in 100 pixels";

    // After the reversal the last entry is the track that came first, so one call to setTracks()
    // both reorders and removes.
    auto reversed = userTracks();
    reversed.reverse();
    reversed.pop_back();
    list.setTracks (reversed);
    ASSERT_EQ (list.getLanes().size(), 2u);

    auto expected = reversed.begin();
    for (const auto& [uid, lane] : list.getLanes())
    {
        EXPECT_EQ (uid, (*expected)->getUid());
        EXPECT_EQ (lane.get(), lanes[uid]) << "the lane object is kept";
        ++expected;
    }
}

TEST_F (TrackContentListTest, TheContentSpansWholeBlocksOf64StepsPastThePlayPosition)
{
    auto& keys = *fixture.keys();
    fixture.addClip (fixture.main(), keys, 0.0, 10 * bar);
    TrackContentList list (fixture.processor(), userTracks(), &timeline, &fixture.selectedTrack, &fixture.clips(),
                           &hoveredTrack);

    // Positions count four to the bar, lengths count bars. The ten-bar clip fits in the first 64.
    // Position 256 is the end of bar 64 and still fits; 260 is one bar further and needs a second
    // block, hence 128.
    const std::pair<double, double> rows[] = {{0.0, 64}, {64 * 4.0, 64}, {64 * 4.0 + 4.0, 128}};

    for (const auto& [position, steps] : rows)
    {
        SCOPED_TRACE (position);
        fixture.processor().getTransport().setTransportPosition (position);
        fixture.preview.render (1);
        EXPECT_EQ (list.getLengthInTicks(), steps * bar);
    }
}

TEST_F (TrackContentListTest, ALaneSelectsItsTrackWhenOneOfItsClipsIsSelectedAndAClickClearsTheClips)
{
    const auto clip = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, bar);
    TrackContentList list (fixture.processor(), userTracks(), &timeline, &fixture.selectedTrack, &fixture.clips(),
                           &hoveredTrack);
    list.setSize (1000, 200);

    // Only the clip is selected here; the track selection has to follow through the list.
    fixture.clips().addItem (clip, true);
    EXPECT_EQ (fixture.selectedTrack.getSelectedItem(), fixture.keys());

    auto& lane = *list.getLanes().back().second;
    const auto up = Testing::mouseEvent (lane, {500, 20}, 0, {500, 20}, false);
    // No press is sent first: the mouse-up alone has to clear the clips.
    lane.mouseUp (up);
    EXPECT_TRUE (fixture.clips().getSelection().empty());
}

TEST_F (TrackContentListTest, ARecordingShowsLiveOnItsLaneWhileTheRecorderTakesIt)
{
    auto& processor = fixture.processor();
    const auto keys = fixture.keys();
    ArrangerTrackViewComponent view (processor, &fixture.selectedTrack, &fixture.clips(), &fixture.selectedScenes);
    view.setBounds (0, 0, 1290, 400);
    TrackContent* lane = nullptr;
    // Looked up by uid, so the test does not depend on where Keys stands in the view.
    for (const auto& [uid, shown] : view.getSlaveContentList().getLanes())
        if (uid == keys->getUid())
            lane = shown.get();
    ASSERT_NE (lane, nullptr);

    processor.armRecording (keys->getUid());
    processor.startTransport();
    // One bar of count-in at 120 bpm lasts two seconds.
    fixture.preview.render ((int) (2.1 * 48000.0 / Testing::PreviewProcessor::blockSize));
    // The 2.1 seconds rendered are the count-in and a margin of 0.1. The checks below mean nothing
    // unless the recorder has started.
    ASSERT_EQ (processor.getTrackRecorder().getState(), ::Quorel::Playback::MidiTrackRecorder::recording);
    EXPECT_TRUE (lane->isRecordingHere());

    // Note 60 is released before the rectangles are read and note 64 is still down, so one
    // finished and one open note are covered.
    processor.getKeyboardState().noteOn (1, 60, 0.8f);
    fixture.preview.render (8);
    processor.getKeyboardState().noteOn (1, 64, 0.8f);
    fixture.preview.render (8);
    processor.getKeyboardState().noteOff (1, 60, 0.0f);
    fixture.preview.render (8);

    const auto notes = lane->getRecordedNoteRectangles();
    ASSERT_EQ (notes.size(), 2u);
    // C4 and E4 lie in a band of 12 semitones around them: the lower note sits lower.
    const auto h = (float) lane->getHeight() - 10.0f;
    EXPECT_GT (notes[0].getY(), notes[1].getY());
    // The notes are four semitones apart and each semitone takes a twelfth of the usable height,
    // so their tops differ by 4/12 of it.
    EXPECT_NEAR (notes[0].getY() - notes[1].getY(), 4.0f * h / 12.0f, 0.01f);
    EXPECT_NEAR (notes[0].getHeight(), h / 12.0f, 0.01f);
    EXPECT_GT (notes[0].getWidth(), 0.0f);
    EXPECT_GT (notes[1].getWidth(), 0.0f) << "a held note reaches the play position";

    const auto [start, end] = processor.getTrackRecorder().getRecordedRange();
    EXPECT_LT (start, end);
    auto* other = view.getSlaveContentList().getLanes().front().second.get();
    // If the front lane is the recording one, there is no other lane to check and the expectation
    // passes.
    EXPECT_FALSE (other == lane ? false : other->isRecordingHere());

    // Stops and renders two more blocks while the view still exists.
    processor.getTransport().stop (::Quorel::Playback::Transport::StopSource::User);
    fixture.preview.render (2);
}

} // namespace
} // namespace Quorel::UI::Layout
