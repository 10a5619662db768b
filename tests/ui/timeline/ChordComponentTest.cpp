/*
 * Tests a chord block by calling its handlers directly and reading back its state, its labels, its
 * menu and single pixels of its snapshot. The fixture supplies the processor with its main and
 * detection arrangements; each test adds chords there and wraps them with block(). Timer and
 * playback callbacks are called by hand, so progress and animation can be checked without waiting.
 */
#include "ui/timeline/ChordComponent.h"

#include "tests/ui/timeline/TimelineTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{
using Core::Sequencer::ActionContext;
using ClipPtr = std::shared_ptr<Core::Sequencer::Clip>;

struct ChordComponentTest : ::testing::Test
{
    // Must stay the first member: selection below is a reference into the fixture's processor.
    Testing::TimelineFixture fixture;
    ClipComponent::ClipSelection& selection = fixture.processor().getClipSelection();
    ClipComponent::ClipHover hover;

    // Runs before the members are destroyed, so the selection is emptied while the processor that
    // holds it is still there.
    ~ChordComponentTest() override { selection.clearSelection (false); }

    std::unique_ptr<ChordComponent> block (const ClipPtr& clip, bool onMainMaster = true)
    {
        // The block is 120 by 60 and has no parent; painting goes through snapshots, so no window
        // is needed.
        auto made = std::make_unique<ChordComponent> (fixture.processor(), clip, &selection, &hover, false);
        made->setIsOnMainMasterTrack (onMainMaster);
        made->setFloatBounds ({0, 0, 120, 60});
        return made;
    }

    /** A pixel of the block between its two labels. */
    static juce::Colour middle (ChordComponent& shown, int x = 60)
    {
        // y 26 lies between the name label, which ends at 6 + 14 = 20, and the degree label, which
        // starts at 32, so no text reaches the sampled pixel.
        return shown.createComponentSnapshot (shown.getLocalBounds()).getPixelAt (x, 26);
    }
};

TEST_F (ChordComponentTest, FillsByLaneAndByTheNotesOutsideTheScale)
{
    struct Row
    {
        const char* name;
        std::initializer_list<int> keys;
        int level;
        juce::uint32 onMain, elsewhere;
    };
    // The level is a grade and not a count: no note outside gives 0, one gives 1, three give 2.
    // Each level has a darker colour on the main lane and a lighter one elsewhere.
    const Row rows[] {
        {"every note in the scale", {60, 64, 67}, 0, 0xFF2569C3, 0xFF3F81DA},
        {"one note outside", {60, 64, 68}, 1, 0xFF607694, 0xFF6C83A2},
        {"three notes outside", {61, 66, 70}, 2, 0xFF605F5F, 0xFF6F6F6F},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto clip = fixture.addChord (fixture.main(), *fixture.master(), 3840.0, 3840.0, row.keys);
        const auto shown = block (clip);
        EXPECT_EQ (shown->getOutsideScaleLevel(), row.level);
        EXPECT_EQ (middle (*shown), juce::Colour (row.onMain));
        // The same block is switched over, so the new colour must show without building another
        // one.
        shown->setIsOnMainMasterTrack (false);
        EXPECT_EQ (middle (*shown), juce::Colour (row.elsewhere));
        EXPECT_FALSE (shown->getLeftResizer().isVisible()) << "only main-track chords resize at their edges";
        // Frees the bar, since the next row adds its chord at the same start.
        fixture.master()->detachClip (clip->getUid(), ActionContext::notifyOnly());
    }
}

TEST_F (ChordComponentTest, ShowsTheChordNameAndDegree)
{
    const auto shown = block (fixture.addChord (fixture.main(), *fixture.master(), 3840.0, 3840.0, {60, 64, 67}));
    EXPECT_FALSE (shown->getChordNameLabel().getText().isEmpty());
    EXPECT_TRUE (shown->getDegreeLabel().isVisible());
    EXPECT_EQ (shown->getChordNameLabel().getBounds(), juce::Rectangle<int> (9, 6, 108, 14));
    EXPECT_EQ (shown->getDegreeLabel().getBounds().getY(), 32);

    shown->setDisplayOption (true);
    shown->resized();
    EXPECT_FALSE (shown->getDegreeLabel().isVisible()) << "the compact style shows one centred line";
    EXPECT_EQ (shown->getChordNameLabel().getJustificationType(), juce::Justification::centred);
}

TEST (ChordComponentName, ARootSpelledBothWaysShowsItsSharpName)
{
    struct Row
    {
        const char* name;
        const char* shown;
    };
    // A root written as a sharp and its flat equal keeps the sharp and whatever follows: "C#/Db
    // maj7" becomes "C# maj7". In "Bb/D" the slash names a different note, the bass, so the text
    // stays whole.
    const Row rows[] {{"C#/Db maj7", "C# maj7"}, {"F#/Gb", "F#"}, {"D min", "D min"}, {"Bb/D", "Bb/D"}};

    for (const auto& row : rows)
        EXPECT_EQ (ChordComponent::shownChordName (row.name), row.shown) << row.name;
}

TEST_F (ChordComponentTest, HoverHighlightsTheChordAndLightensTheBlock)
{
    const auto clip = fixture.addChord (fixture.main(), *fixture.master(), 3840.0, 3840.0, {60, 64, 67});
    const auto shown = block (clip);
    auto& keys = fixture.processor().getKeyboardStateManager();
    // Read before the pointer enters, as the reference for the lighter hover colour.
    const auto plain = middle (*shown);

    shown->mouseEnter (Testing::buttonEvent (*shown, 0));
    EXPECT_TRUE (keys.isKeyHighlighted (64));
    EXPECT_TRUE (shown->getDeleteButton().isVisible());
    EXPECT_GT (middle (*shown).getBrightness(), plain.getBrightness());

    shown->mouseExit (Testing::buttonEvent (*shown, 0));
    EXPECT_FALSE (keys.isKeyHighlighted (64));

    clip->getProperties().set ("clipMute", true, ActionContext::notifyOnly());
    const auto muted = middle (*shown);
    // The main-lane blue is 0xFF2569C3, and muting halves it: red 0x25 is 37, so about 18.5 is
    // expected, within 2 for rounding.
    EXPECT_NEAR (muted.getRed(), 0x25 * 0.5f, 2);
    shown->mouseEnter (Testing::buttonEvent (*shown, 0));
    // Blue 0xC3 is 195, and three quarters of it is 146.25. The second term adds nothing, so a
    // muted block is not lightened on hover.
    EXPECT_NEAR (middle (*shown).getBlue(), 0xC3 * 0.75f + 255 * 0.0f, 2) << "hovering halves the mute overlay";
}

TEST_F (ChordComponentTest, WashesThePlayedPartWhileTheTransportRuns)
{
    const auto clip = fixture.addChord (fixture.main(), *fixture.master(), 3840.0, 3840.0, {60, 64, 67});
    const auto shown = block (clip);
    // The chord starts at 3840 and lasts a bar of four quarters, or 960 ticks each. Position 6.0
    // is tick 5760, and (5760 - 3840) / 3840 gives the expected progress of 0.5.
    fixture.processor().getTransport().setTransportPosition (6.0);
    fixture.preview.render (1);

    shown->onRunningStateChanged (true);
    shown->timerCallback();
    EXPECT_TRUE (shown->isFollowingTransport());
    EXPECT_NEAR (shown->getProgress(), 0.5f, 0.01f);
    // The wash ends at x 60, the default sampling point, so points well inside each half are used
    // instead.
    EXPECT_GT (middle (*shown, 30).getBrightness(), middle (*shown, 90).getBrightness()) << "the left half is washed";

    shown->onRunningStateChanged (false);
    EXPECT_FALSE (shown->isFollowingTransport());
}

TEST_F (ChordComponentTest, APressPreviewsTheChordAndAnimates)
{
    const auto clip = fixture.addChord (fixture.main(), *fixture.master(), 3840.0, 3840.0, {60, 64, 67});
    const auto shown = block (clip);
    shown->mouseDown (Testing::buttonEvent (*shown, juce::ModifierKeys::leftButtonModifier));
    EXPECT_TRUE (shown->isPreviewAnimating());
    // Shows that the press reached the processor and started this clip, not just the animation in
    // the block.
    EXPECT_EQ (fixture.preview.advance().clipUid, clip->getUid());

    // Reports playback that does not belong to this clip, which has to stop the animation even
    // though the button is still down.
    shown->onLivePlaybackChanged (0, 0, 0, 0);
    EXPECT_FALSE (shown->isPreviewAnimating()) << "another preview or none ends the wash";
    shown->mouseUp (Testing::buttonEvent (*shown, juce::ModifierKeys::leftButtonModifier));
}

TEST_F (ChordComponentTest, OnlyDetectionChordsOfferDeletingAndCloseTheGapInOneStep)
{
    // The temporary block lives until the end of this whole expression, so its menu can be
    // examined safely within it.
    EXPECT_FALSE (block (fixture.addChord (fixture.main(), *fixture.master(), 3840.0, 3840.0, {60, 64, 67}))
                      ->buildPopUpMenu()
                      .has_value());

    const auto analyse = fixture.processor().getAnalyseArrangement().lock();
    ASSERT_NE (analyse, nullptr);
    const auto track = analyse->getMasterTrack();
    // Three chords back to back, so deleting the first leaves a gap of 3840 that the other two
    // must close.
    const auto first = fixture.addChord (*analyse, *track, 0.0, 3840.0, {60, 64, 67});
    const auto second = fixture.addChord (*analyse, *track, 3840.0, 3840.0, {62, 65, 69});
    const auto third = fixture.addChord (*analyse, *track, 7680.0, 3840.0, {64, 67, 71});
    const auto shown = block (first, false);

    const auto menu = shown->buildPopUpMenu();
    // Has to stop the test when there is no menu, because the optional is dereferenced next.
    ASSERT_TRUE (menu.has_value());
    juce::PopupMenu::MenuItemIterator items (*menu);
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().text, "Delete Chord");
    EXPECT_EQ (items.getItem().itemID, 9);
    EXPECT_FALSE (items.next());

    // JUCE reports 0 for a menu closed without a choice; 9 is the ID of the item checked above.
    shown->handleMenu (0);
    EXPECT_TRUE (track->hasClip (first->getUid())) << "a dismissed menu changes nothing";

    auto& undo = fixture.processor().getUndoManager();
    const auto steps = undo.getUndoDescriptions().size();
    shown->handleMenu (9);
    EXPECT_FALSE (track->hasClip (first->getUid()));
    EXPECT_EQ (track->getClipStart (second->getUid()), 0.0);
    EXPECT_EQ (track->getClipStart (third->getUid()), 3840.0);
    // The deletion and both moves must make up a single undo step, or one undo would restore just
    // part of the row.
    EXPECT_EQ (undo.getUndoDescriptions().size(), steps + 1);

    undo.undo();
    EXPECT_EQ (track->getClipStart (first->getUid()), 0.0);
    EXPECT_EQ (track->getClipStart (second->getUid()), 3840.0) << "one undo puts the neighbours back too";
}

TEST_F (ChordComponentTest, ARightClickShowsTheMenuOnlyOnDetectionChords)
{
    const auto right = juce::ModifierKeys::rightButtonModifier;
    const auto onMain = block (fixture.addChord (fixture.main(), *fixture.master(), 3840.0, 3840.0, {60, 64, 67}));
    onMain->mouseDown (Testing::buttonEvent (*onMain, right));
    // dismissAllActiveMenus returns whether a menu was open, so the same call checks for one and
    // closes it.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());

    const auto analyse = fixture.processor().getAnalyseArrangement().lock();
    // This block keeps the default main-track flag and still gets a menu, so the arrangement that
    // holds the clip decides, not the flag.
    const auto detected = block (fixture.addChord (*analyse, *analyse->getMasterTrack(), 0.0, 3840.0, {60, 64, 67}));
    detected->mouseDown (Testing::buttonEvent (*detected, right));
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    // Lets the closed menu finish its asynchronous work while the block it was opened for still
    // exists.
    Testing::drainMessages();
    EXPECT_FALSE (detected->isPreviewAnimating()) << "a right-click does not preview";
}

} // namespace
} // namespace Quorel::UI::Components
