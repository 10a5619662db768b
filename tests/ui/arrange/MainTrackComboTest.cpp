/*
 * Drives the main track's sound selector against the playback engine and sound library of a shared
 * timeline fixture. A test first sets a sound on the engine and lets queued messages run, then
 * hovers, steps or clicks the combo and checks its label and buttons, the sound the engine ends up
 * with, or the pop-up it asks for. Expected names and ids are read from the library, so the checks
 * do not rely on particular sounds.
 */
#include "ui/arrange/MainTrackCombo.h"

#include "playback/engine/PlaybackEngineManager.h"
#include "playback/sampler/InternalInstrumentId.h"
#include "playback/sampler/SoundBankLibrary.h"

#include "tests/ui/timeline/TimelineTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{
struct MainTrackComboTest : ::testing::Test
{
    MainTrackComboTest() { combo.setBounds (0, 0, 180, 32); }

    // Declared before the combo, which is built from its processor and so has to be destroyed
    // first.
    Testing::TimelineFixture fixture;
    MainTrackCombo combo {fixture.processor()};

    Playback::PlaybackEngine* engine()
    {
        return fixture.processor().getPlaybackEngineManager()->getEngineForTrack (fixture.master()->getUid());
    }

    Core::Sampler::SoundBankLibrary& library() { return fixture.processor().getSoundBankLibrary(); }

    void choose (int sound)
    {
        engine()->setInstrumentId (Core::Sampler::makeInternalInstrumentId (sound));
        // Runs whatever the change has queued, so the combo is checked only after those messages
        // are handled.
        Testing::drainMessages();
    }

    // Reads the engine and not the label, so a step counts only if it reached playback.
    int current() { return Core::Sampler::getInternalSoundIndex (engine()->getInstrumentId().toStdString()); }
};

TEST_F (MainTrackComboTest, ABuiltInSoundShowsItsNameAndArrowsOnHover)
{
    ASSERT_NE (engine(), nullptr);
    const auto first = library().getSoundsInGroup (0).front();
    choose (first.id);
    EXPECT_EQ (combo.getNameLabel().getText(), first.name);
    EXPECT_FALSE (combo.getPreviousButton().isVisible());

    combo.mouseEnter (Testing::buttonEvent (combo, 0));
    EXPECT_TRUE (combo.getPreviousButton().isVisible());
    EXPECT_TRUE (combo.getNextButton().isVisible());
    // While hovered, the label ends at 12 + 84 = 96 and leaves the rest of the 180 pixels to the
    // buttons; afterwards it runs to 12 + 168 = 180.
    EXPECT_EQ (combo.getNameLabel().getBounds(), juce::Rectangle<int> (12, 9, 84, 12));
    combo.mouseExit (Testing::buttonEvent (combo, 0));
    EXPECT_EQ (combo.getNameLabel().getBounds(), juce::Rectangle<int> (12, 9, 168, 12));

    engine()->setInstrumentId ("not-an-instrument");
    // Calling the listener directly makes the label update at once, with no need to drain
    // messages.
    combo.onInstrumentChanged (*engine(), "not-an-instrument", {});
    EXPECT_EQ (combo.getNameLabel().getText(), "None");
}

TEST_F (MainTrackComboTest, TheArrowsStepThroughTheGroupsAndWrapAround)
{
    const auto& groups = library().getGroupNames();
    // With at least two groups, wrapping has to cross from one group into another.
    ASSERT_GE (groups.size(), 2u);
    const auto firstGroup = library().getSoundsInGroup (0);
    const auto lastGroup = library().getSoundsInGroup ((int) groups.size() - 1);

    choose (firstGroup.front().id);
    combo.stepSound (false);
    EXPECT_EQ (current(), lastGroup.back().id) << "before the first sound comes the last of the last group";
    combo.stepSound (true);
    EXPECT_EQ (current(), firstGroup.front().id) << "after the last sound comes the first of the first group";

    if (firstGroup.size() > 1)
    {
        combo.stepSound (true);
        EXPECT_EQ (current(), firstGroup[1].id);
        combo.stepSound (false);
        EXPECT_EQ (current(), firstGroup.front().id);
    }
}

TEST_F (MainTrackComboTest, TheEditorButtonOpensTheSoundSettingsOfABuiltInSound)
{
    choose (library().getSoundsInGroup (0).front().id);
    std::vector<std::tuple<int, unsigned int, unsigned int>> shown;
    combo.showPopUp = [&] (int kind, unsigned int track, unsigned int arrangement)
    { shown.emplace_back (kind, track, arrangement); };

    combo.getEditorButton().triggerClick();
    // triggerClick only posts the click, so the pop-up request arrives once messages have run.
    Testing::drainMessages();
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown.front(), std::make_tuple (5, fixture.master()->getUid(), fixture.main().getUid()));

    combo.mouseDown (Testing::buttonEvent (combo, juce::ModifierKeys::leftButtonModifier));
    ASSERT_EQ (shown.size(), 2u);
    EXPECT_EQ (std::get<0> (shown.back()), 4) << "a click on the body only hides the pop-ups";
}

} // namespace
} // namespace Quorel::UI::Components
