/*
 * Tests the panel that holds the keyboard, the fretboard and the guitar settings strip, on a
 * preview processor. The fixture replaces the panel's query for held keys with its own set, so
 * press can imitate a keystroke without a real keyboard. The tests change parameters, send keys or
 * click toggles, then check visibility, bounds, octave and pop-up requests.
 */
#include "ui/instrument/KeyboardComponent.h"

#include "tests/ui/instrument/InstrumentTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace Quorel::UI::Testing
{
using Components::KeyboardComponent;
using Components::PopUpComponent;

namespace
{
struct KeyboardComponentTest : ::testing::Test
{
    KeyboardComponentTest()
    {
        panel.setBounds (0, 0, 1292, 96);
        panel.isKeyDown = [this] (int code) { return held.count (code) > 0; };
    }

    Plugin::PluginAudioProcessor& processor() { return *preview.processor; }

    bool press (int code)
    {
        held = {code};
        // The code must be in held during this call, because the panel may ask isKeyDown while it
        // handles the key.
        const auto handled = panel.keyPressed (juce::KeyPress (code), &panel);
        held.clear();
        return handled;
    }

    // Declared before panel, whose initialiser already calls processor().
    PreviewProcessor preview;
    KeyboardComponent panel {processor(), &processor().getClipSelection()};
    std::set<int> held;
};
} // namespace

TEST_F (KeyboardComponentTest, KeyFretModeChoosesTheChildren)
{
    struct Row
    {
        int mode;
        bool keyboard, fretboard, strip;
    };
    const Row rows[] = {{0, false, false, false}, {2, false, true, true}, {1, true, false, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.mode);
        setParameter (processor(), Plugin::ParameterIds::keyFretMode, (float) row.mode);
        EXPECT_EQ (panel.getKeyboard().isVisible(), row.keyboard);
        EXPECT_EQ (panel.getFretboard().isVisible(), row.fretboard);
        EXPECT_EQ (panel.getGuitarSettings().isVisible(), row.strip);
    }

    EXPECT_EQ (panel.getKeyboard().getBounds(), juce::Rectangle<int> (0, 0, 1292, 96));
    EXPECT_EQ (panel.getGuitarSettings().getBounds(), juce::Rectangle<int> (0, 50, 58, 46));
    // The fretboard fills the rest of the width, 50 + 1242 = 1292, and overlaps the 58 wide strip
    // by 8 pixels.
    EXPECT_EQ (panel.getFretboard().getBounds(), juce::Rectangle<int> (50, 50, 1242, 46));

    // Mode 0 hides all three children, so the sampled pixel is the panel's own background.
    setParameter (processor(), Plugin::ParameterIds::keyFretMode, 0.0f);
    panel.setSize (1292, 48);
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (600, 24).getARGB(), 0xFF1F1F1Fu);
}

TEST_F (KeyboardComponentTest, ZAndXMoveTheOctaveWithinItsRange)
{
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE (press ('Z'));
    EXPECT_EQ (panel.getKeyPressBaseOctave(), 0);
    EXPECT_TRUE (press ('Z')) << "still handled at the bottom";
    EXPECT_EQ (panel.getKeyPressBaseOctave(), 0);

    // Twelve presses from octave 0 are two more than needed, so the limit of 10 is tested too.
    for (int i = 0; i < 12; ++i)
        press ('X');
    EXPECT_EQ (panel.getKeyPressBaseOctave(), 10);
    EXPECT_FALSE (press ('A'));
    EXPECT_EQ (panel.getKeyPressBaseOctave(), 10);
}

TEST_F (KeyboardComponentTest, GuitarTogglesOpenTheirPopUpsAndTurnOff)
{
    std::vector<std::pair<int, std::optional<PopUpComponent::Request>>> shown;
    auto& strip = panel.getGuitarSettings();
    // Records the requests instead of opening pop-ups; the kind and the optional request are
    // checked below.
    strip.showPopUp = [&shown] (int kind, std::optional<PopUpComponent::Request> request)
    { shown.emplace_back (kind, std::move (request)); };

    click (strip.getChordChartsToggle());
    click (strip.getFretboardToolsToggle());

    ASSERT_EQ (shown.size(), 2u);
    EXPECT_EQ (shown[0].first, 9);
    ASSERT_TRUE (shown[0].second.has_value());
    EXPECT_EQ (shown[0].second->leadingFlag, 1);
    EXPECT_EQ (shown[0].second->trackUid, (int) preview.masterUid);
    EXPECT_EQ (shown[0].second->arrangementUid, (int) preview.mainUid);
    EXPECT_EQ (shown[1].first, 6);
    EXPECT_FALSE (shown[1].second.has_value());
    // Each toggle was clicked once, yet both must be off again afterwards.
    EXPECT_FALSE (strip.getChordChartsToggle().getToggleState());
    EXPECT_FALSE (strip.getFretboardToolsToggle().getToggleState());
}

} // namespace Quorel::UI::Testing
