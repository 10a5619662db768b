#include "ui/widgets/PlayToggle.h"

#include "PreviewProcessor.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{
using Testing::click;
using PlayingState = ::Quorel::Playback::LivePlaybackEngine::PlayingState;

class PlayToggleTest : public ::testing::Test
{
protected:
    PlayToggleTest() { toggle.setBounds (0, 0, 38, 38); }

    bool previewsTrack (const PlayingState& state, unsigned int trackUid) const
    {
        return state.isTrackPreview && state.arrangementUid == host.mainUid && state.trackUid == trackUid;
    }

    /** Starts the master track's preview with a click and lets the engine report it. */
    void startMasterPreview()
    {
        toggle.setTrack (host.mainUid, host.masterUid);
        click (toggle);
        ASSERT_TRUE (previewsTrack (host.advance(), host.masterUid));
        ASSERT_TRUE (toggle.getToggleState());
    }

    Testing::PreviewProcessor host;
    PlayToggle toggle {*host.processor, true};
};

TEST_F (PlayToggleTest, AClickPreviewsTheWholeTrackAndAnotherEndsIt)
{
    startMasterPreview();
    EXPECT_TRUE (toggle.isTimerRunning());

    click (toggle);
    EXPECT_EQ (host.advance(), PlayingState {});
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_FALSE (toggle.isTimerRunning());
}

TEST_F (PlayToggleTest, ATrackThatCannotPlayTurnsTheToggleBackOffAndStopsTheEngine)
{
    const struct
    {
        const char* name;
        unsigned int arrangementUid, trackUid;
    } rows[] = {
        {"track without clips", host.mainUid, host.keysUid},
        {"missing track", host.mainUid, 9999},
        {"missing arrangement", 9999, host.masterUid},
        {"no track set", 0, 0},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        host.live().playClip (host.mainUid, host.chordUid, false);
        ASSERT_EQ (host.advance().clipUid, host.chordUid);

        toggle.setTrack (row.arrangementUid, row.trackUid);
        click (toggle);
        EXPECT_FALSE (toggle.getToggleState());
        EXPECT_EQ (host.advance(), PlayingState {});
    }
}

TEST_F (PlayToggleTest, AfterTurningItselfOffOneClickStartsThePreview)
{
    toggle.setTrack (host.mainUid, host.keysUid);
    click (toggle);
    ASSERT_FALSE (toggle.getToggleState());
    host.addChordClip (host.keysUid);
    click (toggle);
    EXPECT_TRUE (previewsTrack (host.advance(), host.keysUid));

    // The preview ends by itself.
    EXPECT_EQ (host.advance (Testing::PreviewProcessor::blocksPastTheTrack), PlayingState {});
    ASSERT_FALSE (toggle.getToggleState());
    click (toggle);
    EXPECT_TRUE (previewsTrack (host.advance(), host.keysUid));
}

// The toggle used to keep the state it last acted on apart from the state it shows. Turned on by
// the engine, it then took the next hover for a click on, and its repeated request stopped the preview.
TEST_F (PlayToggleTest, FollowsWhatTheEngineReports)
{
    toggle.setTrack (host.mainUid, host.masterUid);

    // A preview of its track started elsewhere turns it on; one click off stops that preview.
    host.live().playTrack (host.mainUid, host.masterUid);
    host.advance();
    EXPECT_TRUE (toggle.getToggleState());
    toggle.setVisible (true);
    toggle.setState (juce::Button::buttonOver);
    EXPECT_TRUE (previewsTrack (host.advance(), host.masterUid));
    click (toggle);
    EXPECT_EQ (host.advance(), PlayingState {});

    // Previewing a single clip of the track is not its preview.
    startMasterPreview();
    host.live().playClip (host.mainUid, host.chordUid, false);
    EXPECT_EQ (host.advance().clipUid, host.chordUid);
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_FALSE (toggle.isTimerRunning());
}

TEST_F (PlayToggleTest, AttachingAClipToThePreviewedTrackStopsThePreview)
{
    startMasterPreview();
    host.processor->getMainArrangement()->getMasterTrack()->attachClip (
        host.processor->getMainArrangement()->createNoteSequenceClip ("D", true,
                                                                      Core::Sequencer::ActionContext::allClear()),
        960.0, 960.0, Core::Sequencer::ActionContext::notifyOnly());

    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_EQ (host.advance(), PlayingState {});
}

TEST_F (PlayToggleTest, ARightClickRestartsThePreviewWhichRepeatsUntilClickedOff)
{
    startMasterPreview();
    host.advance (30);
    ASSERT_GT (host.live().getPlaybackProgress(), 0.5f);

    // The engine ends the running preview at the repeated request, and the toggle starts it again.
    click (toggle, true);
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_TRUE (toggle.isRepeating());
    EXPECT_EQ (host.advance(), PlayingState {});
    ASSERT_TRUE (previewsTrack (host.advance(), host.masterUid));
    EXPECT_LT (host.live().getPlaybackProgress(), 0.1f);

    // At its end the preview starts again.
    for (int block = 0; block < Testing::PreviewProcessor::blocksPastTheTrack; block += 5)
        host.advance (5);
    EXPECT_TRUE (previewsTrack (host.advance(), host.masterUid));
    EXPECT_TRUE (toggle.getToggleState());

    click (toggle);
    EXPECT_FALSE (toggle.isRepeating());
    EXPECT_EQ (host.advance(), PlayingState {});
    EXPECT_EQ (host.advance (Testing::PreviewProcessor::blocksPastTheTrack), PlayingState {});
}

// The repeat used to survive the change of track, so the stopped preview restarted on the new one.
TEST_F (PlayToggleTest, SetTrackStopsARepeatingPreviewForGood)
{
    startMasterPreview();
    click (toggle, true);
    host.advance();
    ASSERT_TRUE (previewsTrack (host.advance(), host.masterUid));
    host.addChordClip (host.keysUid);

    toggle.setTrack (host.mainUid, host.keysUid);
    EXPECT_EQ (host.advance(), PlayingState {});
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_EQ (host.advance (Testing::PreviewProcessor::blocksPastTheTrack), PlayingState {});
}

TEST_F (PlayToggleTest, ARightClickNeverStartsAnIdleToggle)
{
    // Not even when the preview playing at the time ends.
    toggle.setTrack (host.mainUid, host.masterUid);
    host.live().playClip (host.mainUid, host.chordUid, false);
    host.advance();
    click (toggle, true);
    EXPECT_FALSE (toggle.getToggleState());
    host.live().stopClip (host.mainUid, host.chordUid);
    EXPECT_EQ (host.advance(), PlayingState {});
    EXPECT_EQ (host.advance(), PlayingState {});

    // A left click after one starts the preview, and it repeats.
    click (toggle, true);
    click (toggle);
    EXPECT_TRUE (previewsTrack (host.advance(), host.masterUid));
    host.advance (Testing::PreviewProcessor::blocksPastTheTrack);
    EXPECT_TRUE (previewsTrack (host.advance(), host.masterUid));
}

} // namespace
} // namespace Quorel::UI::Components
