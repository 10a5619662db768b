/*
 * Lays out, clicks and paints a stack of chord rows, each with a preset combo, an octave stepper,
 * play and link toggles and a track view. Gestures enter through the controls, and the results are
 * read back from the Create state, the shared parameters and the arrangement behind the row, which
 * must agree with what the controls show. Row numbers count from 0 here, while the arrangements'
 * own names count from 1.
 */
#include "ui/create/colours/ColoursComponent.h"

#include "tests/ui/create/sections/SectionTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{

struct ColoursComponentTest : ::testing::Test
{
    ColoursComponentTest()
    {
        section = std::make_unique<ColoursComponent> (fixture.processor(), &fixture.selection());
        section->setBounds (0, 0, 1196, 520);
    }

    // Empty if the arrangement has gone, since the section manager hands out a weak pointer.
    std::shared_ptr<Core::Sequencer::Arrangement> row (int r)
    {
        return fixture.sections()->getColorsArrangement (r).lock();
    }

    Testing::SectionFixture fixture;
    // Declared after fixture so that it goes first on destruction; it is built on the fixture's
    // processor and selection.
    std::unique_ptr<ColoursComponent> section;
};

TEST_F (ColoursComponentTest, RowsMoveDownWithTheTopOffset)
{
    for (const int offset : {0, 52})
    {
        SCOPED_TRACE (offset);
        section->setTopOffset (offset);

        for (int r = 0; r < ColoursComponent::numRows; ++r)
        {
            SCOPED_TRACE (r);
            // Rows are 88 apart and move as a block: row 2 at offset 52 has y = 228, which puts
            // its track view at 282.
            const int y = offset + 88 * r;
            EXPECT_EQ (section->getCaption (r).getBounds(), juce::Rectangle<int> (236, y + 65, 41, 29));
            EXPECT_EQ (section->getCombo (r).getBounds(), juce::Rectangle<int> (41, y + 66, 184, 31));
            EXPECT_EQ (section->getOctaveStepper (r)->getBounds(), juce::Rectangle<int> (277, y + 64, 90, 32));
            EXPECT_EQ (section->getPlayToggle (r)->getBounds(), juce::Rectangle<int> (377, y + 61, 38, 38));
            EXPECT_EQ (section->getTrackView (r)->getBounds(), juce::Rectangle<int> (427, y + 54, 690, 60));
            EXPECT_EQ (section->getLinkToggle (r).getBounds(), juce::Rectangle<int> (1125, y + 58, 44, 44));
        }
    }
}

TEST_F (ColoursComponentTest, ControlsCarryTheirRowsTooltipsAndZones)
{
    EXPECT_EQ (section->getCombo (0).getTooltip(), "Select a voicing preset for the row of chords");
    EXPECT_EQ (section->getOctaveStepper (0)->getTooltip(), "Tranpose the row of chords up or down in octaves");
    EXPECT_EQ (section->getCombo (2).getText(),
               juce::String (fixture.processor().getCreate().getColourSettingsName (2)));

    auto& parameters = fixture.preview.parameters();
    // The link is held in the bind_zone parameter: row 3's toggle stores 29, and another value
    // arriving there, here 26, switches the toggle off again.
    section->getLinkToggle (3).setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (fixture.preview.bindZone(), 29);
    parameters.setValue ("bind_zone", Core::Parameters::AttachmentValue (26), false);
    EXPECT_FALSE (section->getLinkToggle (3).getToggleState());
}

TEST_F (ColoursComponentTest, OctaveStepsStayWithinZeroToSixAndDoubleClickGivesTwo)
{
    auto& create = fixture.processor().getCreate();
    auto& stepper = *section->getOctaveStepper (1);
    const auto uid = row (1)->getUid();
    // The manager moves and stores the octave of a row that holds chords.
    fixture.addChord (*row (1), "C maj", 0.0, fixture.step());

    struct Step
    {
        const char* gesture;
        int from, to;
    };
    // Covers a plain step, both limits, where 0 and 6 hold, and the double click, which gives 2
    // from above and from below.
    const Step steps[] = {
        {"down", 2, 1}, {"down", 0, 0}, {"up", 5, 6}, {"up", 6, 6}, {"double", 5, 2}, {"double", 0, 2},
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.gesture) + " from " + juce::String (step.from));
        // Sets the start afresh, so no case depends on the one before it.
        fixture.sections()->setArrangementOctave (uid, step.from);
        const juce::String gesture (step.gesture);

        if (gesture == "down")
            Testing::click (stepper.getPreviousButton());
        else if (gesture == "up")
            Testing::click (stepper.getNextButton());
        else
            stepper.mouseDoubleClick (Testing::mouseAt (stepper, {45.0f, 16.0f}));

        EXPECT_EQ (create.getColoursOctave (1), step.to);
        EXPECT_EQ (fixture.sections()->getArrangementOctave (uid), step.to);
        // Setting the octave through the manager is not relied on to move the stepper, so its
        // number is compared only when the gesture itself changes the octave.
        if (step.from != step.to)
        {
            EXPECT_EQ ((int) stepper.getValue(), step.to);
        }
    }
}

TEST_F (ColoursComponentTest, ArrowsStepTheColourSettingAndTheComboFollowsTheState)
{
    auto& create = fixture.processor().getCreate();
    auto& combo = section->getCombo (4);
    // A copy, so it still holds the old setting after the arrows have changed the row.
    const auto before = create.getColourSettings (4);

    Testing::click (combo.getNextButton());
    EXPECT_EQ (create.getColourSettings (4), before.next());
    EXPECT_EQ (combo.getText(), juce::String (create.getColourSettingsName (4)));
    EXPECT_EQ (section->getCombo (3).getText(), juce::String (create.getColourSettingsName (3)));

    Testing::click (combo.getPreviousButton());
    EXPECT_EQ (create.getColourSettings (4), before);
    EXPECT_EQ (combo.getText(), juce::String (create.getColourSettingsName (4)));
}

TEST_F (ColoursComponentTest, ComboPressOpensTheColoursPopUpForItsRow)
{
    std::vector<std::pair<int, std::optional<Components::PopUpComponent::Request>>> shown;
    // Catches the request in place of a real pop-up, so its fields can be inspected.
    section->showPopUp = [&] (int kind, std::optional<Components::PopUpComponent::Request> request)
    { shown.emplace_back (kind, std::move (request)); };

    auto& combo = section->getCombo (3);
    combo.mouseDown (Testing::mouseAt (combo, {40.0f, 15.0f}));

    // Stops here if nothing was shown, since the lines below index the first entry.
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].first, 8);
    ASSERT_TRUE (shown[0].second.has_value());
    EXPECT_EQ (shown[0].second->arrangementUid, (int) row (3)->getUid());
    EXPECT_EQ (row (3)->getIdentifier(), "Colors 4");
    EXPECT_EQ (shown[0].second->trackUid, 0);
    EXPECT_EQ (shown[0].second->highlightCombo, nullptr);
    EXPECT_EQ (shown[0].second->secondExtra, -1);
}

TEST_F (ColoursComponentTest, ScrollbarsOnHoverFollowOnlyAttachments)
{
    auto arrangement = row (0);
    auto& viewport = *section->getTrackView (0)->getViewport();
    // Starts from an empty lane, because the flag turns on the number of clips: eight leave it
    // off, the ninth sets it.
    fixture.sections()->clearMasterTrackClips (arrangement);

    for (int i = 0; i < 8; ++i)
        fixture.addChord (*arrangement, "C maj", i * fixture.step(), fixture.step());
    EXPECT_FALSE (viewport.getShowScrollbarsOnHover());

    const auto ninth = fixture.addChord (*arrangement, "C maj", 8 * fixture.step(), fixture.step());
    EXPECT_TRUE (viewport.getShowScrollbarsOnHover());

    arrangement->deleteClip (ninth->getUid(), {});
    // Back at eight clips the flag stays on, since deleting a clip does not make the lane decide
    // again.
    EXPECT_TRUE (viewport.getShowScrollbarsOnHover());
}

TEST_F (ColoursComponentTest, SeparatorsAreADarkLineOverAFaintLightOne)
{
    for (const int offset : {0, 52})
    {
        SCOPED_TRACE (offset);
        section->setTopOffset (offset);
        // The strip ends at x = 30, short of the combos that start at 41, so no row control gets
        // into the samples.
        const auto image = section->createComponentSnapshot ({0, 0, 30, 520}, false);
        const auto background = image.getPixelAt (10, offset + 110).getBrightness();

        // Listed one by one because the gaps are uneven: 89, 87 and 88.
        for (const int y : {123, 212, 299, 387})
        {
            SCOPED_TRACE (y);
            EXPECT_LT (image.getPixelAt (10, offset + y).getBrightness(), background);
            EXPECT_GT (image.getPixelAt (10, offset + y + 1).getBrightness(), background);
        }
    }
}

TEST_F (ColoursComponentTest, PictureMatchesTheReference)
{
    const char* rows[][4] = {{"C maj", "D min", "E min", "F maj"}, {"G maj", "A min", "B dim", "C maj7"}};
    for (int r = 0; r < 2; ++r)
        for (int i = 0; i < 4; ++i)
            fixture.addChord (*row (r), rows[r][i], i * fixture.step(), fixture.step());

    section->setTopOffset (0);
    EXPECT_TRUE (Testing::matchesSectionReference (*section, "tests/ui/create/colours", "colours-reference.png"));
}

} // namespace
} // namespace Quorel::UI::Layout
