#include "ui/popups/motion/MotionPreviewComponent.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"

#include "tests/ui/timeline/TimelineTestSupport.h"
#include "tests/ui/widgets/PreviewProcessor.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{
using Core::Sequencer::ActionContext;

/** The preview processor with clips of its own on a track of the preview arrangement. */
struct MotionPreviewTest : ::testing::Test
{
    MotionPreviewTest()
    {
        auto& arrangement = preview();
        track = arrangement.getTracks().empty()
                    ? arrangement.getTrack (arrangement.createTrack ({true, "Preview"}, ActionContext::notifyOnly()))
                    : arrangement.getTracks().front();
    }

    Core::Sequencer::Arrangement& preview() { return *fixture.processor->getPreviewArrangement(); }

    /** A clip of one beat at start with the notes (key, start, length) in ticks. */
    unsigned int addClip (double start, std::initializer_list<std::array<double, 3>> notes)
    {
        auto& arrangement = preview();
        const auto uid = arrangement.createClip ({Core::Sequencer::Clip::noteSequenceContent, "motion"}, {false, false},
                                                 ActionContext::allClear());

        for (const auto& note : notes)
            arrangement.getClip (uid)->getNoteSequence()->createNote ({(std::uint8_t) note[0], 100, note[1], note[2]},
                                                                      {.undoable = false, .newTransaction = false});

        track->attachClip (uid, start, 960.0, ActionContext::notifyOnly());
        return uid;
    }

    void advance() { fixture.advance (4); }

    Testing::PreviewProcessor fixture;
    std::shared_ptr<Core::Sequencer::Track> track;
};

// Time runs across the width and pitch up the height less 7 px above and below; notes of one
// pitch fill the whole usable height.
TEST_F (MotionPreviewTest, DrawsTheNotesAsBars)
{
    MotionPreviewComponent same (*fixture.processor, addClip (0.0, {{60, 0, 400}, {60, 480, 400}}));
    same.setBounds (0, 0, 88, 40);
    ASSERT_FALSE (same.getNoteRects().empty());

    for (const auto& rect : same.getNoteRects())
    {
        EXPECT_FLOAT_EQ (rect.getY(), 7.0f);
        EXPECT_FLOAT_EQ (rect.getHeight(), 26.0f);
    }

    // Four pitches over 64 to 67: three rows, the two lowest pitches sharing the bottom one.
    MotionPreviewComponent steps (*fixture.processor,
                                  addClip (960.0, {{64, 0, 240}, {65, 240, 240}, {66, 480, 240}, {67, 720, 240}}));
    steps.setBounds (0, 0, 80, 44);
    ASSERT_EQ (steps.getNoteRects().size(), 4u);
    const float tops[] = {27, 27, 17, 7};

    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_FLOAT_EQ (steps.getNoteRects()[i].getY(), tops[i]);
        EXPECT_FLOAT_EQ (steps.getNoteRects()[i].getHeight(), 10.0f);
        EXPECT_GE (steps.getNoteRects()[i].getX(), 0.0f);
        EXPECT_LE (steps.getNoteRects()[i].getRight(), 80.0f);
    }

    // A clip that is not in the preview arrangement draws nothing.
    MotionPreviewComponent missing (*fixture.processor, 999999);
    missing.setBounds (0, 0, 100, 40);
    EXPECT_TRUE (missing.getNoteRects().empty());
}

// A press plays the clip and the sweep follows the playback; the release stops it, and the
// picture loses its light fill.
TEST_F (MotionPreviewTest, PlaysWhileHeldAndShowsItsProgress)
{
    const auto uid = addClip (0.0, {{60, 0, 960}});
    MotionPreviewComponent component (*fixture.processor, uid);
    component.setBounds (0, 0, 100, 40);

    component.mouseDown (Testing::buttonEvent (component, juce::ModifierKeys::leftButtonModifier));
    advance();
    EXPECT_TRUE (component.isPlaying());
    EXPECT_TRUE (component.isTimerRunning());
    component.timerCallback();
    const auto early = component.getProgress();
    EXPECT_GT (early, 0.0f);
    fixture.render (10);
    component.timerCallback();
    EXPECT_GT (component.getProgress(), early);

    const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    EXPECT_GT (image.getPixelAt (1, 20).getAlpha(), 200) << "the played part is light";
    EXPECT_LT (image.getPixelAt (98, 20).getAlpha(), 100) << "the rest is not";

    component.mouseUp (Testing::buttonEvent (component, juce::ModifierKeys::leftButtonModifier));
    advance();
    component.timerCallback();
    EXPECT_FALSE (component.isPlaying());
    EXPECT_EQ (component.getProgress(), 0.0f);
    EXPECT_FALSE (component.isTimerRunning());
}

TEST_F (MotionPreviewTest, FollowsWhatTheLiveEngineReports)
{
    const auto uid = addClip (0.0, {{60, 0, 960}});
    MotionPreviewComponent component (*fixture.processor, uid);
    const auto previewUid = preview().getUid();

    const struct
    {
        const char* name;
        std::uint32_t arrangement, clip;
        bool plays;
    } rows[] = {
        {"this clip", previewUid, uid, true},
        {"another arrangement", fixture.mainUid, uid, false},
        {"a whole track", previewUid, 0, true},
        {"another clip", previewUid, uid + 1000, false},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        component.onLivePlaybackChanged (row.arrangement, track->getUid(), row.clip, 0);
        EXPECT_EQ (component.isPlaying(), row.plays);
        EXPECT_EQ (component.isTimerRunning(), row.plays);
    }
}

// With the whole track previewed, each clip's sweep covers its own part of the track, and ends
// once playback has passed the clip.
TEST_F (MotionPreviewTest, ATrackPreviewSweepsEachClipInItsTurn)
{
    const auto first = addClip (0.0, {{60, 0, 960}});
    const auto second = addClip (960.0, {{62, 0, 960}});
    MotionPreviewComponent firstPreview (*fixture.processor, first);
    MotionPreviewComponent secondPreview (*fixture.processor, second);

    fixture.live().playTrack (preview().getUid(), track->getUid());
    fixture.render (8);
    fixture.live().publishNow();
    ASSERT_TRUE (firstPreview.isPlaying());
    ASSERT_TRUE (secondPreview.isPlaying());
    const auto p = fixture.live().getPlaybackProgress();
    ASSERT_GT (p, 0.0f);
    ASSERT_LT (p, 0.5f);

    firstPreview.timerCallback();
    secondPreview.timerCallback();
    EXPECT_NEAR (firstPreview.getProgress(), p * 2.0f, 1.0e-4f);
    EXPECT_EQ (secondPreview.getProgress(), 0.0f);

    fixture.render (50);
    const auto later = fixture.live().getPlaybackProgress();
    ASSERT_GT (later, 0.5f);
    firstPreview.timerCallback();
    secondPreview.timerCallback();
    EXPECT_FALSE (firstPreview.isPlaying());
    EXPECT_NEAR (secondPreview.getProgress(), (later - 0.5f) * 2.0f, 1.0e-4f);

    // A clip that is not on the previewed track sweeps nothing and never divides by its length.
    const auto loose = preview().createClip ({Core::Sequencer::Clip::noteSequenceContent, "loose"}, {false, false},
                                             ActionContext::allClear());
    MotionPreviewComponent loosePreview (*fixture.processor, loose);
    loosePreview.onLivePlaybackChanged (preview().getUid(), track->getUid(), 0, 0);
    loosePreview.timerCallback();
    EXPECT_FALSE (loosePreview.isPlaying());
    EXPECT_EQ (loosePreview.getProgress(), 0.0f);
}

// A double-click goes to the list row's owner, and its presses neither start nor stop the clip.
TEST_F (MotionPreviewTest, ADoubleClickReachesTheListWithoutRestarting)
{
    struct List : juce::Component
    {
        void mouseDown (const juce::MouseEvent&) override { ++presses; }
        int presses = 0;
    } list;
    juce::Component row;
    const auto uid = addClip (0.0, {{60, 0, 960}});
    MotionPreviewComponent component (*fixture.processor, uid);
    list.addAndMakeVisible (row);
    row.addAndMakeVisible (component);

    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent second (juce::Desktop::getInstance().getMainMouseSource(), {5, 5},
                                   juce::ModifierKeys::leftButtonModifier, 1.0f, 0, 0, 0, 0, &component, &component,
                                   now, {5, 5}, now, 2, false);
    component.mouseDown (second);
    component.mouseDoubleClick (second);
    component.mouseUp (second);
    advance();
    EXPECT_EQ (list.presses, 1);
    EXPECT_FALSE (component.isPlaying());
    EXPECT_EQ (fixture.live().getPlayingState().clipUid, 0u);
}

} // namespace
} // namespace Quorel::UI::Components
