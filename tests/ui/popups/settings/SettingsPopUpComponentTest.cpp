/*
 * Checks the settings pop-up against a real processor: which rows its two pages hold, how the tab
 * parameter picks the page, what its two save buttons write to the preferences, and the layout.
 * Parameters are the shared state: a test sets them through the manager or operates a control,
 * then reads the other side. Changes that travel by message, such as button clicks or a value set
 * on another thread, need drainMessages() before they can be checked.
 */
#include "ui/popups/settings/SettingsPopUpComponent.h"

#include "processor/preferences/PreferenceKeys.h"
#include "tests/support/ScopedDataRoot.h"
#include "tests/ui/controls/ControlTestSupport.h"
#include "ui/controls/ArrowComboComponent.h"
#include "ui/controls/TextSlider.h"

#include <gtest/gtest.h>

#include <thread>

namespace Quorel::UI::Layout
{
namespace
{

/** A settings pop-up on a processor whose shared preferences belong to the test. */
class SettingsPopUpComponentTest : public ::testing::Test
{
protected:
    // The processor and the pop-up already exist here, built by their member initialisers in order
    // of declaration; only the size that the layout test relies on is left to set.
    SettingsPopUpComponentTest() { popUp->setBounds (0, 0, 1290, 543); }

    ~SettingsPopUpComponentTest() override
    {
        // The pop-up refers to the processor and is destroyed before it; dataRoot, declared first,
        // outlasts both and the final drain.
        popUp.reset();
        processor.reset();
        UI::Testing::drainMessages();
    }

    Core::Parameters::ParameterManager& parameters() { return processor->getParameterManager(); }
    void set (const juce::String& id, float value)
    {
        parameters().setValue (id, Core::Parameters::AttachmentValue (value), true);
    }

    /** Each row as "label=kind:id", the kind of its control as combo, arrows or slider. */
    juce::StringArray rowsOf (int page)
    {
        juce::StringArray rows;
        for (const auto& row : popUp->getPage (page).getRows())
        {
            const auto* control = row.control.get();
            // The casts are tried in turn and whatever matches none of them counts as "button".
            // The id is the control's name, which is empty for the velocity slider and the two
            // arrow controls, hence entries such as "Bind Octave=arrows:".
            const char* kind = dynamic_cast<const juce::ComboBox*> (control) != nullptr                    ? "combo"
                               : dynamic_cast<const Components::ArrowComboComponent*> (control) != nullptr ? "arrows"
                               : dynamic_cast<const Components::TextSlider*> (control) != nullptr          ? "slider"
                                                                                                           : "button";
            rows.add (row.label->getText() + "=" + kind + ":" + control->getName());
        }
        return rows;
    }

    // Reads the viewport's own visible flag, which does not depend on the pop-up being on screen.
    bool pageShown (int page) { return popUp->getPage (page).getViewport().isVisible(); }

    // Gives a void var when the key has not been stored, which lets a test tell "not saved" from a
    // saved zero.
    juce::var preference (const char* key)
    {
        return processor->getPreferences().getTree().getProperty (juce::Identifier (key));
    }

    const Quorel::Testing::ScopedDataRoot dataRoot;
    std::unique_ptr<Plugin::PluginAudioProcessor> processor =
        std::make_unique<Plugin::PluginAudioProcessor> (Plugin::Edition::midi());
    std::unique_ptr<SettingsPopUpComponent> popUp = std::make_unique<SettingsPopUpComponent> (*processor);
};

TEST_F (SettingsPopUpComponentTest, TheTabsShowExactlyTheirRowsBoundToTheirParameters)
{
    // Joined into one string, so the number, order, labels and bindings of the rows are compared
    // in one go.
    EXPECT_EQ (rowsOf (0).joinIntoString ("\n"),
               juce::StringArray (
                   {"Chord Preview Duration=combo:globalPlayback_chordDuration", "Default Velocity=slider:",
                    "Play Quantize=combo:midiInput_play_quantize", "Play Quantize To=combo:midiInput_play_quantize_to",
                    "Active Bind Keys=combo:bind_mode", "Bind Octave=arrows:", "Bind Semi transpose=arrows:"})
                   .joinIntoString ("\n"));
    EXPECT_EQ (rowsOf (1).joinIntoString ("\n"),
               "Show Tooltips=combo:show_tooltips\nSet Current Size As Default=button:Save");

    auto* duration = dynamic_cast<juce::ComboBox*> (popUp->getPage (0).getRows()[0].control.get());
    ASSERT_NE (duration, nullptr);
    EXPECT_EQ (duration->getNumItems(), 10);
    EXPECT_EQ (duration->getText(), "4 Beats");
    // JUCE reserves id 0 for "nothing selected", so ids run one above the parameter values: id 9
    // stores 8. The synchronous notification lets the parameter be read on the very next line.
    duration->setSelectedId (9, juce::sendNotificationSync);
    EXPECT_EQ ((int) parameters().getValue ("globalPlayback_chordDuration"), 8);

    EXPECT_EQ (popUp->getPage (1).getRows()[0].control->getProperties()["settings-combo-box"], juce::var (true));
    // The cast to a reference throws when the control has no tooltip support, so the test fails
    // there rather than reading a null pointer.
    EXPECT_EQ (dynamic_cast<juce::SettableTooltipClient&> (*popUp->getPage (1).getRows()[0].control).getTooltip(),
               "Enable tooltips when hovering over interface elements");
}

TEST_F (SettingsPopUpComponentTest, ThePageShownFollowsTheTabParameterWhenItNamesAPage)
{
    struct Case
    {
        float value;
        bool playbackShown, preferencesShown;
    };
    // The parameter holds its values to the two pages, so no other index reaches the pop-up.
    const Case cases[] = {{1.0f, false, true}, {0.0f, true, false}, {1.0f, false, true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        set ("selected_settings_tab", c.value);
        EXPECT_EQ (pageShown (0), c.playbackShown);
        EXPECT_EQ (pageShown (1), c.preferencesShown);
    }

    popUp->getTabList().setSelectedIndex (1, true);
    EXPECT_EQ ((int) parameters().getValue ("selected_settings_tab"), 1);
    EXPECT_TRUE (pageShown (1));

    // Page 1 is showing at this point, so the 0 is a real change. The join guarantees that the
    // value is set, and the drain then lets the pop-up catch up on the message thread.
    std::thread other ([this] { set ("selected_settings_tab", 0.0f); });
    other.join();
    UI::Testing::drainMessages();
    EXPECT_TRUE (pageShown (0));
    EXPECT_EQ (popUp->getTabList().getSelectedIndex(), 0);
}

TEST_F (SettingsPopUpComponentTest, SaveAsDefaultsWritesThePreferencesThatANewSessionThenApplies)
{
    auto& state = parameters().getState();
    state.setProperty (PreferenceKeys::guiScale, 1.5, nullptr);
    state.setProperty (PreferenceKeys::guiLogicalWidth, 1400, nullptr);
    // The first three values belong to the saved defaults. "bind_zone" is changed as well to show
    // that it stays out of the preferences.
    set ("globalPlayback_defaultVelocity", 90.0f);
    set ("bind_mode", 2.0f);
    set ("show_tooltips", 1.0f);
    set ("bind_zone", 3.0f);

    // JUCE delivers triggerClick() through the message queue, so nothing has been saved until the
    // drain below.
    popUp->getDefaultsButton().triggerClick();
    UI::Testing::drainMessages();

    EXPECT_EQ ((int) preference ("globalPlayback_defaultVelocity"), 90);
    EXPECT_EQ ((int) preference ("bind_mode"), 2);
    EXPECT_EQ ((int) preference ("show_tooltips"), 1);
    EXPECT_TRUE (preference ("bind_zone").isVoid());
    EXPECT_EQ ((double) preference (PreferenceKeys::guiScale), 1.5);
    EXPECT_EQ ((int) preference (PreferenceKeys::guiLogicalWidth), 1400);
    // A second Preferences object on the same file shows that the value reached the disk and not
    // only the tree in memory.
    Quorel::Preferences written (processor->getPreferences().getFile(), nullptr);
    EXPECT_EQ ((int) written.getTree().getProperty ("bind_mode"), 2);

    // Moves both parameters away from the saved values, so finding 2 and 1 again proves that the
    // reset took them from the preferences.
    set ("bind_mode", 0.0f);
    set ("show_tooltips", 0.0f);
    processor->resetToDefaultSettings();
    UI::Testing::drainMessages();
    EXPECT_EQ ((int) parameters().getValue ("bind_mode"), 2);
    EXPECT_EQ ((int) parameters().getValue ("show_tooltips"), 1);
}

TEST_F (SettingsPopUpComponentTest, SaveUnderTheSizeRowStoresOnlyTheSize)
{
    parameters().getState().setProperty (PreferenceKeys::guiScale, 0.75, nullptr);
    set ("bind_mode", 3.0f);
    // Taken after the parameter was set to 3 but before the click. Comparing with it works whether
    // or not a value was stored earlier, and would expose a save that wrote more than the size.
    const auto bindModeBefore = preference ("bind_mode");

    auto* save = dynamic_cast<juce::Button*> (popUp->getPage (1).getRows()[1].control.get());
    ASSERT_NE (save, nullptr);
    save->triggerClick();
    UI::Testing::drainMessages();

    EXPECT_EQ ((double) preference (PreferenceKeys::guiScale), 0.75);
    EXPECT_EQ (preference ("bind_mode"), bindModeBefore);
}

TEST_F (SettingsPopUpComponentTest, RowsAndTheDefaultsButtonFollowTheLayout)
{
    // Content (261, 68.5, 768, 456): column 256, right area from 537, 712 - 20 - 16 wide.
    EXPECT_EQ (popUp->getTabList().getBounds(), juce::Rectangle<int> (261, 68, 255, 88));
    // The separator is the last pixel of the 256 px column: 261 + 255 = 516. The page starts 20 px
    // after the column, at 261 + 256 + 20 = 537, and is 768 - 256 - 20 - 16 = 476 wide.
    EXPECT_EQ (popUp->getColumnSeparator().getBounds(), juce::Rectangle<int> (516, 68, 1, 456));
    EXPECT_EQ (popUp->getPage (0).getViewport().getBounds(), juce::Rectangle<int> (537, 68, 476, 398));
    // Centred under the page: 537 + (476 - 155) / 2 = 697.5, cut to 697. Its 28 px height leaves
    // 15 px above, below the page's end at 466.5, and 15 px down to the content's end at 524.5.
    EXPECT_EQ (popUp->getDefaultsButton().getBounds(), juce::Rectangle<int> (697, 481, 155, 28));

    const auto& rows = popUp->getPage (0).getRows();
    EXPECT_EQ (popUp->getPage (0).getWidth(), 458);
    // The control sits at the right edge, 330 + 128 = 458, and the label takes the rest. The
    // separator spans the whole row, 10 px below the control's bottom at 77.
    EXPECT_EQ (rows[1].control->getBounds(), juce::Rectangle<int> (330, 53, 128, 24));
    EXPECT_EQ (rows[1].label->getBounds(), juce::Rectangle<int> (0, 53, 330, 24));
    EXPECT_EQ (rows[1].separator->getBounds(), juce::Rectangle<int> (0, 87, 458, 1));
}

} // namespace
} // namespace Quorel::UI::Layout
