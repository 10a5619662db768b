/*
 * Drives the preset field of the header against a real preset manager and favourites list, with
 * two user presets saved beforehand. Mouse events are handed straight to the combo or to its child
 * buttons, and the outcome is read from the label, the heart and the click counter. Loading and
 * favourites change in the processor's models, and the combo has to follow them.
 */
#include "ui/shell/PresetCombo.h"

#include "tests/support/ScopedDataRoot.h"
#include "tests/ui/controls/ControlTestSupport.h"
#include "tests/ui/widgets/PreviewProcessor.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{
using UI::Testing::mouse;

/** A processor whose preset folder belongs to the test, holding the user presets "Alpha" and "Beta". */
class PresetComboTest : public ::testing::Test
{
protected:
    PresetComboTest()
    {
        // Replaced before the first save, so that an alert cannot stop the test run with a window.
        processor->showAlert = [] (const juce::String&, const juce::String&) {};
        for (const auto* name : {"Alpha", "Beta"})
            presets().savePreset (presets().getUserPresetFolder().getChildFile (juce::String (name) + ".q3p"));
        // Runs before the combo is built, so that both saved files are in the list that the
        // previous and next buttons step through.
        presets().rescanAndUpdate();
        combo = std::make_unique<PresetCombo> (presets(), *processor->getFavoritesPresets());
        combo->setBounds (0, 0, 260, 48);
        combo->onClick = [this] { ++clicks; };
    }

    ~PresetComboTest() override
    {
        // The combo was given references to the preset manager and the favourites, which it gets
        // from the processor, so it has to go before the processor does.
        combo.reset();
        processor.reset();
        UI::Testing::drainMessages();
    }

    Plugin::PresetManager& presets() { return *processor->getPresetManager(); }

    const Quorel::Testing::ScopedDataRoot dataRoot;
    std::unique_ptr<Plugin::PluginAudioProcessor> processor =
        std::make_unique<Plugin::PluginAudioProcessor> (Plugin::Edition::midi());
    std::unique_ptr<PresetCombo> combo;
    int clicks = 0;
};

TEST_F (PresetComboTest, ShowsTheCurrentPresetAndNamesItsHeartByCategoryAndName)
{
    // The last save is the current preset.
    EXPECT_EQ (combo->getNameLabel().getText(), "Beta");
    // The two escaped bytes are the UTF-8 form of the middle dot, so the text has to be wrapped as
    // UTF-8 and not passed as plain characters. The category is part of the id, which keeps equal
    // names in different categories apart.
    EXPECT_EQ (combo->getHeart().getFavouriteId(), juce::String (juce::CharPointer_UTF8 ("User \xc2\xb7 Beta")));

    presets().resetCurrentPreset();
    // A second combo built after the reset shows that the text is also right when there is no
    // current preset at construction.
    PresetCombo fresh (presets(), *processor->getFavoritesPresets());
    EXPECT_EQ (fresh.getNameLabel().getText(), "No Preset");

    // The favourite is changed in the list and not by a click, so the heart can only turn on by
    // following the list.
    processor->getFavoritesPresets()->toggleFavorite (combo->getHeart().getFavouriteId(), {}, true);
    EXPECT_TRUE (combo->getHeart().getToggleState());
}

TEST_F (PresetComboTest, HoveringShowsTheButtonsAndNarrowsTheLabel)
{
    EXPECT_FALSE (combo->getSaveButton().isVisible());
    // At rest the label runs from 44 to 260, the combo's right edge.
    EXPECT_EQ (combo->getNameLabel().getBounds(), juce::Rectangle<int> (44, 10, 216, 28));

    combo->mouseEnter (mouse (*combo, {100.0f, 20.0f}));
    for (auto* button : {&combo->getSaveButton(), &combo->getPreviousButton(), &combo->getNextButton()})
        EXPECT_TRUE (button->isVisible());
    // While hovered the label ends at 44 + 120 = 164, which leaves 96 pixels for the three
    // buttons.
    EXPECT_EQ (combo->getNameLabel().getBounds(), juce::Rectangle<int> (44, 10, 120, 28));

    combo->mouseExit (mouse (*combo, {300.0f, 20.0f}));
    EXPECT_FALSE (combo->getNextButton().isVisible());
    EXPECT_EQ (combo->getNameLabel().getBounds().getWidth(), 216);
}

TEST_F (PresetComboTest, OnlyAClickOnTheFieldItselfOpensTheBrowser)
{
    struct Case
    {
        const char* where;
        juce::Component* source;
        juce::Point<float> position;
        int clicks;
    };
    // The last 44 pixels of the 260 wide field start at 216, so 230 lies inside them and is
    // ignored. For the heart and the save button the combo's own handler is called with an event
    // that came from the child, and it must tell the two apart by that source.
    const Case cases[] = {
        {"on the name", combo.get(), {100.0f, 20.0f}, 1},
        {"in the right-most 44 pixels", combo.get(), {230.0f, 20.0f}, 0},
        {"on the heart", &combo->getHeart(), {10.0f, 10.0f}, 0},
        {"on the save button", &combo->getSaveButton(), {10.0f, 10.0f}, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        // Cleared for each case so that one unwanted click does not make the later cases fail too.
        clicks = 0;
        combo->mouseDown (mouse (*c.source, c.position));
        EXPECT_EQ (clicks, c.clicks);
    }
}

TEST_F (PresetComboTest, AClickOnTheHeartTogglesTheFavouriteWithoutOpeningTheBrowser)
{
    UI::Testing::click (combo->getHeart());
    EXPECT_TRUE (processor->getFavoritesPresets()->isFavorite (combo->getHeart().getFavouriteId()));
    UI::Testing::click (combo->getHeart());
    EXPECT_FALSE (processor->getFavoritesPresets()->isFavorite (combo->getHeart().getFavouriteId()));
    EXPECT_EQ (clicks, 0);
}

TEST_F (PresetComboTest, ThePreviousAndNextButtonsLoadTheAdjacentPresets)
{
    // The buttons are hidden until the pointer is over the field, so the hover comes first.
    combo->mouseEnter (mouse (*combo, {100.0f, 20.0f}));
    // Beta was saved last and is current, so one step back reaches Alpha and one step forward
    // returns to Beta.
    UI::Testing::click (combo->getPreviousButton());
    EXPECT_EQ (combo->getNameLabel().getText(), "Alpha");
    UI::Testing::click (combo->getNextButton());
    EXPECT_EQ (combo->getNameLabel().getText(), "Beta");
    // Loading a preset changes the text but must keep the narrow hover layout.
    EXPECT_EQ (combo->getNameLabel().getWidth(), 120);
    UI::Testing::drainMessages();
}

} // namespace
} // namespace Quorel::UI::Components
