/*
 * Steps through genres and moods, transposes the chords, switches the scale locks and moves the
 * mouse over the star, then checks the chords, texts and stored state that follow. Choosing a
 * genre or mood stores the uuid of a chord set and selects the first chord of the Explore
 * arrangement, and selecting a chord there in turn sets the dynamic scale. The fixture hooks in at
 * two points: it catches menus through showMenu and counts set changes as an observer of the
 * Create state.
 */
#include "ui/create/explore/ExploreComponent.h"

#include "sequencer/notes/Chord.h"
#include "theory/scales/ScalesData.h"

#include "tests/ui/create/sections/SectionTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{

struct ExploreComponentTest : ::testing::Test, State::Create::Observer
{
    ExploreComponentTest()
    {
        section = std::make_unique<ExploreComponent> (fixture.processor(), &fixture.selection());
        section->setBounds (0, 0, 1196, 520);
        // Menus are kept instead of opened, so a test can count their items after a press.
        section->showMenu = [this] (juce::PopupMenu menu, std::function<void (int)> callback)
        {
            shownMenu = std::move (menu);
            menuCallback = std::move (callback);
        };
        // Joined after the section is built, so set changes made during its construction are not
        // counted.
        fixture.processor().getCreate().addObserver (this);
    }

    // Runs before the members are destroyed, so the processor still exists when the observer
    // leaves it.
    ~ExploreComponentTest() override { fixture.processor().getCreate().removeObserver (this); }

    void exploreChordSetUuidChanged (juce::Uuid) override { ++notified; }

    std::shared_ptr<Core::Sequencer::Arrangement> explore()
    {
        return fixture.sections()->getExploreArrangement().lock();
    }

    // Needs a filled arrangement, since front() on an empty list is undefined.
    Testing::SectionFixture::ClipPtr firstExploreClip()
    {
        const auto arrangement = explore();
        return arrangement->getClip (arrangement->getMasterTrack()->getClipUids().front());
    }

    const juce::Uuid& storedUuid() { return fixture.processor().getCreate().getExploreChordSetUuid(); }

    /** The uuids of the library's Explore sets of a genre, in table order. */
    std::vector<juce::Uuid> setsOf (const juce::String& genre)
    {
        // Within a genre the tests expect the table order bright, dark, neutral, so index 2 is the
        // neutral set.
        std::vector<juce::Uuid> uuids;
        for (const auto& set : fixture.processor().getDataLibrary().exploreSets)
            if (set->category == genre)
                uuids.push_back (set->uuid);
        return uuids;
    }

    // A failed ASSERT leaves only this helper; the calling test goes on.
    void expectFirstExploreClipSelected()
    {
        auto& selection = fixture.selection();
        ASSERT_EQ (selection.getSelection().size(), 1u);
        EXPECT_EQ ((*selection.getSelection().begin())->getUid(), firstExploreClip()->getUid());
    }

    int lowestKey (const Testing::SectionFixture::ClipPtr& clip)
    {
        // One above the highest MIDI key, 127, so any note lowers it; a clip without notes gives
        // 128.
        int lowest = 128;
        for (const auto& [uid, note] : clip->getNoteSequence()->getNotes())
            lowest = std::min (lowest, (int) note->key);
        return lowest;
    }

    Testing::SectionFixture fixture;
    std::unique_ptr<ExploreComponent> section;
    juce::PopupMenu shownMenu;
    std::function<void (int)> menuCallback;
    int notified = 0;
};

TEST_F (ExploreComponentTest, IndexesSeventeenGenresOfThreeMoods)
{
    // The genres in the order the table first names them, each with a bright, a dark and a neutral set.
    std::vector<juce::String> tableOrder;
    // Keeps each genre at its first appearance; a sorted set would lose the table order that the
    // section must match.
    for (const auto& set : fixture.processor().getDataLibrary().exploreSets)
        if (std::find (tableOrder.begin(), tableOrder.end(), set->category) == tableOrder.end())
            tableOrder.push_back (set->category);

    EXPECT_EQ (section->getGenres(), tableOrder);
    ASSERT_EQ (tableOrder.size(), 17u);
    for (const auto& genre : tableOrder)
        EXPECT_EQ (setsOf (genre).size(), 3u) << genre;

    EXPECT_EQ (section->getGenreCombo().getText(), tableOrder.front());
    EXPECT_EQ (section->getMoodCombo().getText(), "Bright");

    section->getGenreCombo().mouseDown (Testing::mouseAt (section->getGenreCombo(), {20.0f, 10.0f}));
    EXPECT_EQ (shownMenu.getNumItems(), 17);
    section->getMoodCombo().mouseDown (Testing::mouseAt (section->getMoodCombo(), {20.0f, 10.0f}));
    EXPECT_EQ (shownMenu.getNumItems(), 3);
}

TEST_F (ExploreComponentTest, GenreAndMoodStepsWrapRoundAndSelectTheFirstChord)
{
    auto& genre = section->getGenreCombo();
    auto& mood = section->getMoodCombo();

    // Genres by position in the genre list: 16 is the last.
    struct Step
    {
        const char* gesture;
        int genre;
        const char* mood;
        int entry;
    };
    // Each entry starts where the one before ended, from genre 0 and Bright. Previous wraps from 0
    // to 16 and next wraps back. Menu ids count from 1, so 16 gives index 15, and choosing a genre
    // returns the mood to Bright, here from Dark.
    const Step steps[] = {
        {"genre previous", 16, "Bright", 0}, {"genre next", 0, "Bright", 0},    {"genre next", 1, "Bright", 0},
        {"mood previous", 1, "Neutral", 2},  {"mood next", 1, "Bright", 0},     {"mood menu 2", 1, "Dark", 1},
        {"genre menu 16", 15, "Bright", 0},  {"mood menu 3", 15, "Neutral", 2}, {"mood next", 15, "Bright", 0},
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.gesture);
        const juce::String gesture (step.gesture);
        // Without this the selection left by the previous step could pass for the one this step
        // has to make.
        fixture.selection().clearSelection (true);

        // The menu gestures call the handlers directly with the number at the end of their text,
        // so "mood menu 2" passes 2.
        if (gesture == "genre previous")
            Testing::click (genre.getPreviousButton());
        else if (gesture == "genre next")
            Testing::click (genre.getNextButton());
        else if (gesture == "mood previous")
            Testing::click (mood.getPreviousButton());
        else if (gesture == "mood next")
            Testing::click (mood.getNextButton());
        else if (gesture.startsWith ("genre menu"))
            section->genreChosen (gesture.getTrailingIntValue());
        else
            section->moodChosen (gesture.getTrailingIntValue());

        const auto& genreName = section->getGenres()[(size_t) step.genre];
        EXPECT_EQ (genre.getText(), genreName);
        EXPECT_EQ (mood.getText(), step.mood);
        ASSERT_EQ (setsOf (genreName).size(), 3u);
        EXPECT_EQ (storedUuid(), setsOf (genreName)[(size_t) step.entry]);
        expectFirstExploreClipSelected();
    }
}

TEST_F (ExploreComponentTest, ChoosingTheShownGenreAppliesItsFirstSetAgain)
{
    notified = 0;
    section->genreChosen (1);
    section->genreChosen (1);
    EXPECT_EQ (notified, 2);
    // Zero is what a JUCE menu reports when dismissed, and 9 lies past the three moods; neither
    // may announce a set.
    section->genreChosen (0);
    section->moodChosen (9);
    EXPECT_EQ (notified, 2);
}

TEST_F (ExploreComponentTest, DynamicScaleFollowsTheChosenExploreChord)
{
    auto& combo = section->getDynamicScaleCombo();
    const auto clip = firstExploreClip();
    fixture.selection().clearSelection (true);
    // A placeholder text, so any later write of a scale name to the combo shows.
    combo.setText ("unchanged");

    fixture.selection().addItem (clip, true);
    const auto named = combo.getText();
    EXPECT_NE (named, "unchanged");
    EXPECT_TRUE (named.contains (" ")) << named;

    // The dynamic lock is on by default: the Explore chords take the fitting scale.
    const auto scale = Core::MusicTheory::ScalesData::loadBuiltIn().getScaleByName (named);
    ASSERT_NE (scale, nullptr);
    EXPECT_EQ (clip->getNoteSequence()->getScaleId(), scale->getScaleId());

    // The same chord selected again is not looked at again; a preview of it is.
    combo.setText ("unchanged");
    // Clearing the selection does not make the section forget the last chord it looked at, so this
    // second pick is skipped.
    fixture.selection().clearSelection (true);
    fixture.selection().addItem (clip, true);
    EXPECT_EQ (combo.getText(), "unchanged");
    // Playback is not held back by that check and names the scale again.
    section->onLivePlaybackChanged (explore()->getUid(), 0, clip->getUid(), 0);
    EXPECT_EQ (combo.getText(), named);

    // A chord of another arrangement leaves it alone.
    combo.setText ("unchanged");
    const auto row = fixture.sections()->getSketchArrangement (0).lock();
    fixture.selection().addItem (fixture.addChord (*row, "D min", 0.0, fixture.step()), true);
    // Both ways in are tried, selection and playback, since each has to ignore a foreign
    // arrangement.
    section->onLivePlaybackChanged (row->getUid(), 0, row->getMasterTrack()->getClipUids().front(), 0);
    EXPECT_EQ (combo.getText(), "unchanged");
}

TEST_F (ExploreComponentTest, DynamicLockOffAppliesTheBrowseScaleOnEveryLockChange)
{
    const auto& scales = Core::MusicTheory::ScalesData::loadBuiltIn();
    const auto browseScale = scales.getScaleByName ("G Major scale");
    ASSERT_NE (browseScale, nullptr);
    fixture.processor().getBrowse().setSelectedScale (browseScale->getScaleId());
    auto& parameters = fixture.preview.parameters();

    // Turning the dynamic lock off is enough to bring in the Browse scale; no chord has to be
    // chosen.
    parameters.setValue (ExploreComponent::dynamicScaleLockId, Core::Parameters::AttachmentValue (0), false);
    EXPECT_EQ (firstExploreClip()->getNoteSequence()->getScaleId(), browseScale->getScaleId());
    EXPECT_FALSE (fixture.processor().getCreate().getExploreDynamicScaleLock());

    // Puts another scale on the chords first, or the last check would pass on what the previous
    // change left behind.
    fixture.sections()->applyScaleToExplore (scales.getScaleByName ("C Major scale"));
    parameters.setValue (ExploreComponent::scaleLockId, Core::Parameters::AttachmentValue (1), false);
    EXPECT_TRUE (fixture.processor().getCreate().getExploreScaleLock());
    EXPECT_EQ (firstExploreClip()->getNoteSequence()->getScaleId(), browseScale->getScaleId());
}

TEST_F (ExploreComponentTest, TransposingShiftsTheChordsAndClearsTheScaleLock)
{
    auto& parameters = fixture.preview.parameters();
    parameters.setValue (ExploreComponent::scaleLockId, Core::Parameters::AttachmentValue (1), false);
    ASSERT_TRUE (section->getScaleLockToggle().getToggleState());
    const auto before = lowestKey (firstExploreClip());

    Testing::click (section->getPlusButton());
    EXPECT_EQ (lowestKey (firstExploreClip()), before + 1);
    // The lock shows in the parameter, the toggle and the Create state, and all three have to be
    // cleared together.
    EXPECT_EQ (parameters.getValue (ExploreComponent::scaleLockId), 0.0f);
    EXPECT_FALSE (section->getScaleLockToggle().getToggleState());
    EXPECT_FALSE (fixture.processor().getCreate().getExploreScaleLock());

    // Two steps down from before + 1 end at before - 1, which shows that minus also goes below the
    // starting pitch.
    Testing::click (section->getMinusButton());
    Testing::click (section->getMinusButton());
    EXPECT_EQ (lowestKey (firstExploreClip()), before - 1);
}

TEST_F (ExploreComponentTest, LayoutMovesWithTheTopOffsetExceptTheStar)
{
    for (const int offset : {0, 52})
    {
        SCOPED_TRACE (offset);
        section->setTopOffset (offset);
        EXPECT_EQ (section->getGenreCombo().getBounds(), juce::Rectangle<int> (178, offset + 222, 161, 31));
        EXPECT_EQ (section->getMoodCombo().getBounds(), juce::Rectangle<int> (178, offset + 263, 161, 31));
        EXPECT_EQ (section->getDynamicScaleCombo().getBounds(), juce::Rectangle<int> (178, offset + 304, 161, 31));
        EXPECT_EQ (section->getScaleLockToggle().getBounds(), juce::Rectangle<int> (890, offset + 239, 35, 35));
        EXPECT_EQ (section->getPlusButton().getBounds(), juce::Rectangle<int> (985, offset + 243, 24, 27));
        EXPECT_EQ (section->getLinkToggle().getBounds(), juce::Rectangle<int> (839, offset + 235, 44, 44));
        // The star ignores the offset: 391 high and starting at 64, it sits in the middle of the
        // 520 high section, with 65 left below.
        EXPECT_EQ (section->getTrackView()->getBounds(), juce::Rectangle<int> (409, 64, 391, 391));
    }
}

TEST_F (ExploreComponentTest, SideLabelsShowOnlyWhileTheMouseIsOverTheStar)
{
    auto& dark = section->getDarkSideLabel();
    EXPECT_FALSE (dark.isVisible());
    // Inside the star's view, which spans x 409 to 800 and y 64 to 455; the later move to x = 100
    // is left of it.
    section->mouseMove (Testing::mouseAt (*section, {500.0f, 200.0f}));
    EXPECT_TRUE (dark.isVisible());
    EXPECT_TRUE (section->getLightSideLabel().isVisible());
    section->mouseMove (Testing::mouseAt (*section, {100.0f, 200.0f}));
    EXPECT_FALSE (dark.isVisible());
    EXPECT_FALSE (section->getLightSideLabel().isVisible());
}

TEST_F (ExploreComponentTest, PictureMatchesTheReference)
{
    section->setTopOffset (0);
    EXPECT_TRUE (Testing::matchesSectionReference (*section, "tests/ui/create/explore", "explore-reference.png"));
}

} // namespace
} // namespace Quorel::UI::Layout
