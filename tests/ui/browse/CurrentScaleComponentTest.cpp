/*
 * Drives the current-scale panel against a preview processor and checks its layout, toggles,
 * octave slider and colour combo. Changes go in through clicks, slider values or handler calls,
 * and results are read from the processor's global parameters or its browse state as well as from
 * the controls. The panel's pop-up hook is replaced by a recorder, so a test can tell which pop-up
 * was requested, or that none was. Mouse handlers are called directly with made-up events, so no
 * real pointer is needed.
 */
#include "ui/browse/CurrentScaleComponent.h"

#include "processor/parameters/GlobalParamSet.h"
#include "sequencer/model/Arrangement.h"
#include "tests/ui/widgets/PreviewProcessor.h"
#include "theory/scales/ScalesData.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{
using Components::ColorsCombo;
using State::ColourSettings;

// Builds a single left click without a drag: press and release share one position and one time.
// The component is given both as the receiver and as the origin of the event, so a parent's
// handler can be called with an event that began on one of its children.
juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<float> position = {2.0f, 2.0f})
{
    const auto now = juce::Time::getCurrentTime();
    return {juce::Desktop::getInstance().getMainMouseSource(),
            position,
            juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
            1.0f,
            0.0f,
            0.0f,
            0.0f,
            0.0f,
            &component,
            &component,
            now,
            position,
            now,
            1,
            false};
}

class CurrentScaleComponentTest : public ::testing::Test
{
protected:
    CurrentScaleComponentTest()
    {
        panel.setBounds (0, 0, designWidth, 76);
        // Records the request instead of opening a pop-up. The request is optional, so check that
        // it has a value before reading it.
        panel.showPopUp = [this] (int kind, std::optional<Components::PopUpComponent::Request> request) {
            shown.push_back ({kind, std::move (request)});
        };
    }

    // Goes from the index to the parameter's id and reads the value through the same parameters
    // the panel writes to.
    float globalValue (int index)
    {
        return host.parameters().getValue (host.processor->getGlobalParamSet()->getParam (index).id);
    }

    unsigned int scaleTrackUid() const { return host.processor->getScaleChordSetArrangement()->getUid(); }

    static constexpr int designWidth = 1292;

    struct ShownPopUp
    {
        int kind;
        std::optional<Components::PopUpComponent::Request> request;
    };

    Testing::PreviewProcessor host;
    // The flag turns on the icon in the scale field, which the last test compares with a panel
    // built without it. The host must stay declared first, since the panel is built from its
    // processor.
    CurrentScaleComponent panel {*host.processor, true};
    std::vector<ShownPopUp> shown;
};

TEST_F (CurrentScaleComponentTest, LaysOutItsControlsAtTheDesignWidth)
{
    struct Row
    {
        const char* name;
        juce::Component& child;
        juce::Rectangle<int> bounds;
    };
    // Expected bounds are relative to the panel, which the loop confirms as each control's direct
    // parent. Offsets from designWidth resolve to 1292 - 130 = 1162 for the caption and 1292 - 282
    // = 1010 for the colours combo.
    const Row rows[] = {
        {"octave caption", panel.getOctaveLabel(), {designWidth - 130, 28, 31, 19}},
        {"scale combo", panel.getScaleCombo(), {184, 22, 180, 34}},
        {"colours combo", panel.getColoursCombo(), {designWidth - 282, 22, 140, 34}},
        {"octave slider", panel.getOctaveSlider(), {1193, 26, 26, 23}},
        {"white keys toggle", panel.getWhiteKeysToggle(), {1051, 11, 30, 30}},
        {"white keys label", panel.getWhiteKeysLabel(), {1078, 17, 120, 17}},
        {"voice grouping toggle", panel.getVoiceGroupingToggle(), {1051, 35, 30, 30}},
        {"voice grouping label", panel.getVoiceGroupingLabel(), {1078, 41, 108, 17}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (row.child.getBounds(), row.bounds);
        EXPECT_EQ (row.child.getParentComponent(), &panel);
    }

    // The caption is laid out and has its text even though it is hidden.
    EXPECT_FALSE (panel.getOctaveLabel().isVisible());
    EXPECT_EQ (panel.getOctaveLabel().getText(), "Oct");
    EXPECT_TRUE (panel.getWhiteKeysToggle().isVisible());
    EXPECT_TRUE (panel.getVoiceGroupingLabel().isVisible());
    EXPECT_EQ (panel.getWhiteKeysLabel().getText(), "Scale White Keys");
    EXPECT_EQ (panel.getVoiceGroupingLabel().getText(), "Voice Grouping");
    EXPECT_EQ (panel.getPlayToggle().getTooltip(), "Play/preview diatonic chords of current scale");
    EXPECT_EQ (panel.getLinkToggle().getTooltip(), "Bind chords from current scale to MIDI trigger notes");
}

TEST_F (CurrentScaleComponentTest, WhiteKeysSwitchSelectsTheScaleWhiteKeysTypeOnlyWhenTurnedOn)
{
    using Index = Parameters::GlobalParamSet::Index;
    // Both are white and differ in opacity: 0x73 is 115 of 255, about 45 percent, and 0x33 is 51
    // of 255, or 20 percent.
    const juce::Colour on {0x73ffffff}, off {0x33ffffff};
    const auto labelColour = [] (juce::Label& label) { return label.findColour (juce::Label::textColourId); };
    EXPECT_EQ (labelColour (panel.getWhiteKeysLabel()), off);
    EXPECT_EQ (labelColour (panel.getVoiceGroupingLabel()), off);

    // Starts from a type other than 2, so the 2 expected below can only come from the click.
    host.parameters().setValue (host.processor->getGlobalParamSet()->getParam (Index::keysLockType).id,
                                Core::Parameters::AttachmentValue (0), false);

    Testing::click (panel.getWhiteKeysToggle());
    EXPECT_EQ (globalValue (Index::keysLockPower), 1.0f);
    EXPECT_EQ (globalValue (Index::keysLockType), 2.0f);
    EXPECT_EQ (labelColour (panel.getWhiteKeysLabel()), on);

    // Moves the type away from 2 while the switch is on. If switching off wrote the type again,
    // the 1 would be lost.
    host.parameters().setValue (host.processor->getGlobalParamSet()->getParam (Index::keysLockType).id,
                                Core::Parameters::AttachmentValue (1), false);
    Testing::click (panel.getWhiteKeysToggle());
    EXPECT_EQ (globalValue (Index::keysLockPower), 0.0f);
    EXPECT_EQ (globalValue (Index::keysLockType), 1.0f) << "switching off leaves the type";
    EXPECT_EQ (labelColour (panel.getWhiteKeysLabel()), off);

    Testing::click (panel.getVoiceGroupingToggle());
    EXPECT_EQ (globalValue (Index::voiceGroupingPower), 1.0f);
    EXPECT_EQ (labelColour (panel.getVoiceGroupingLabel()), on);
}

TEST_F (CurrentScaleComponentTest, OctaveSliderSetsTheScaleChordsOctaveAndADoubleClickResetsItToTwo)
{
    auto& browse = host.processor->getBrowse();
    // The scale track holds the chords of the selected scale; the octave moves them.
    browse.setSelectedScale (
        Core::MusicTheory::ScalesData::loadBuiltIn().getScaleByName ("C Major scale")->getScaleId());
    // The slider is not touched before this, so it has to show the octave that the browse state
    // already holds.
    EXPECT_EQ (panel.getOctaveSlider().getValue(), browse.getMainScaleOctave());
    EXPECT_EQ (panel.getOctaveSlider().getMaximum(), 6.0);

    // The synchronous notification runs the slider's callback before setValue() returns, so the
    // octave can be checked on the next line.
    panel.getOctaveSlider().setValue (4.0, juce::sendNotificationSync);
    EXPECT_EQ (browse.getMainScaleOctave(), 4);

    // Calls the handler directly. The octave is 4 at this point, so both the slider and the browse
    // state have to move to reach 2.
    panel.getOctaveSlider().onDoubleClick();
    EXPECT_EQ (panel.getOctaveSlider().getValue(), 2.0);
    EXPECT_EQ (browse.getMainScaleOctave(), 2);
}

// One step forward and one back must end at the starting colour. The label is compared through
// displayText(), whose own rules are checked in ColorsComboTest.
TEST_F (CurrentScaleComponentTest, ColourButtonsStepTheScaleColourAndTheTextFollows)
{
    auto& browse = host.processor->getBrowse();
    const auto start = browse.getColourSettings();

    Testing::click (panel.getColoursCombo().getNextButton());
    EXPECT_EQ (browse.getColourSettings(), start.next());
    EXPECT_EQ (panel.getColoursCombo().getLabel().getText(),
               ColorsCombo::displayText (ColourSettings::getName (start.next().subcategory)));

    Testing::click (panel.getColoursCombo().getPreviousButton());
    EXPECT_EQ (browse.getColourSettings(), start);
    EXPECT_TRUE (shown.empty()) << "stepping does not open the Colours pop-up";
}

TEST_F (CurrentScaleComponentTest, AClickOnTheColourNameOpensTheColoursPopUpForTheScaleTrack)
{
    auto& combo = panel.getColoursCombo();
    // The combo's handler also gets events that began on its arrow buttons. These must not open
    // the pop-up, or each step through the colours would open it as well.
    combo.mouseUp (mouseEventOn (combo.getPreviousButton()));
    combo.mouseUp (mouseEventOn (combo.getNextButton()));
    EXPECT_TRUE (shown.empty());

    combo.mouseUp (mouseEventOn (combo));
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].kind, 8);
    ASSERT_TRUE (shown[0].request.has_value());
    const auto& request = *shown[0].request;
    EXPECT_EQ (request.leadingFlag, 1);
    EXPECT_EQ (request.trackUid, 0);
    // The request names the scale track by its arrangement uid, while trackUid stays 0. The uid is
    // unsigned and the request's field is compared as an int, hence the cast.
    EXPECT_EQ (request.arrangementUid, (int) scaleTrackUid());
    EXPECT_TRUE (request.clipUids.empty());
    EXPECT_EQ (request.firstExtra, 0);
    EXPECT_EQ (request.secondExtra, -1);
    EXPECT_TRUE (request.firstFlag);
    EXPECT_FALSE (request.arrangeContext);
    EXPECT_FALSE (request.trackMode);
}

TEST_F (CurrentScaleComponentTest, ColourButtonsShowOnlyWhileHoveredAndNarrowTheName)
{
    auto& combo = panel.getColoursCombo();
    // Taken before the mouse enters, because the label is compared with it both during the hover
    // and after it.
    const auto restBounds = combo.getLabel().getBounds();
    EXPECT_EQ (restBounds, juce::Rectangle<int> (2, 10, 126, 12));
    EXPECT_FALSE (combo.getPreviousButton().isVisible());

    combo.mouseEnter (mouseEventOn (combo));
    EXPECT_TRUE (combo.getPreviousButton().isVisible());
    EXPECT_TRUE (combo.getNextButton().isVisible());
    // The name gives up 34 pixels to the buttons: 126 - 34 = 92.
    EXPECT_EQ (combo.getLabel().getWidth(), restBounds.getWidth() - 34);

    combo.mouseExit (mouseEventOn (combo));
    EXPECT_FALSE (combo.getNextButton().isVisible());
    EXPECT_EQ (combo.getLabel().getBounds(), restBounds);
}

// The space after the colon is kept, and a later colon is part of the text. A name without a colon
// gives an empty text, not the whole name.
TEST (ColorsComboTest, ShowsTheNamePartAfterTheFirstColon)
{
    const std::pair<const char*, const char*> rows[] = {
        {"EXT: Triads", " Triads"},
        {"INV: 1st Inversion", " 1st Inversion"},
        {"A: b: c", " b: c"},
        {"Colour", ""},
        {"", ""},
    };
    for (const auto& [name, text] : rows)
        EXPECT_EQ (ColorsCombo::displayText (name), text) << name;
}

TEST_F (CurrentScaleComponentTest, OnlyThePanelBuiltWithTheOptionDrawsTheScaleFieldIcon)
{
    CurrentScaleComponent createPagePanel {*host.processor, false};
    createPagePanel.setBounds (0, 0, designWidth, 76);
    // Counts the brighter pixels in the right part of the scale field, columns 152 to 175 and rows
    // 2 to 28, at most 24 * 27 = 648. The field is 180 by 34, so the area lies inside the
    // snapshot.
    auto magnifierPixels = [] (CurrentScaleComponent& component)
    {
        auto& combo = component.getScaleCombo();
        const auto image = combo.createComponentSnapshot (combo.getLocalBounds());
        int bright = 0;
        for (int x = 152; x < 176; ++x)
            for (int y = 2; y < 29; ++y)
                bright += image.getPixelAt (x, y).getBrightness() > 0.15f ? 1 : 0;
        return bright;
    };
    // Both panels share one processor and one size, so whatever they draw alike adds the same to
    // both counts and the icon makes the difference.
    EXPECT_GT (magnifierPixels (panel), magnifierPixels (createPagePanel));
}

} // namespace
} // namespace Quorel::UI::Layout
