/*
 * Checks that connectProcessorHooks lets a processor without an editor open real windows: the save
 * dialog for a preset without a file, and an alert. Each test asks the processor or its preset
 * manager for something, finds the window as the currently modal component, answers it, and runs
 * the message loop until the answer has arrived.
 */
#include "wrappers/ProcessorHooks.h"

#include "processor/presets/PresetManager.h"
#include "tests/support/ScopedDataRoot.h"
#include "ui/style/DialogLookAndFeel.h"

#include <gtest/gtest.h>

namespace Quorel::Plugin
{
namespace
{

// Searches depth first, testing a child before its own children, and returns the first match or
// null. An empty predicate accepts the first component of the type.
template <typename Type>
Type* findChild (juce::Component& parent, const std::function<bool (Type&)>& matches = {})
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child); found != nullptr && (!matches || matches (*found)))
            return found;
        if (auto* found = findChild<Type> (*child, matches))
            return found;
    }
    return nullptr;
}

// Gives up after 500 turns of 20 ms, about 10 s. The condition is tested once more at the end, so
// it may be called again after it has held and should change nothing.
bool dispatchUntil (const std::function<bool()>& done)
{
    for (int turn = 0; turn < 500 && !done(); ++turn)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return done();
}

class ProcessorHooksTest : public ::testing::Test
{
protected:
    ProcessorHooksTest() { connectProcessorHooks (processor); }

    // The body runs while the processor still exists: modal windows left by a failed test are
    // ended first, then the loop delivers their callbacks, which come asynchronously.
    ~ProcessorHooksTest() override
    {
        while (auto* modal = juce::Component::getCurrentlyModalComponent())
            modal->exitModalState (0);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    // Declared before the processor, so the data root is set up before the processor is built and
    // outlives it.
    const Testing::ScopedDataRoot dataRoot;
    PluginAudioProcessor processor {Edition::midi()};
};

TEST_F (ProcessorHooksTest, SavingAPresetWithoutAFileOpensTheSaveDialogAndSavesTheChosenFile)
{
    auto& presets = *processor.getPresetManager();
    const auto expected = presets.getUserPresetFolder().getChildFile ("New Preset.q3p");

    // The result is false although the dialog opens, since nothing has been saved yet.
    EXPECT_FALSE (presets.savePreset ({}));
    auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (box, nullptr) << "the save dialog opens modally";
    EXPECT_EQ (box->getName(), "Choose output file location...");
    EXPECT_NE (dynamic_cast<UI::Style::DialogLookAndFeel*> (&box->getLookAndFeel()), nullptr)
        << "the dialog is drawn in the dialogs' look";
    auto* browser = findChild<juce::FileBrowserComponent> (*box);
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getSelectedFile (0), expected) << "the dialog offers a new file in the user folder";

    auto* save = findChild<juce::TextButton> (*box, [] (juce::TextButton& b) { return b.getButtonText() == "Save"; });
    ASSERT_NE (save, nullptr);
    // triggerClick only posts the click; the file is written once the message loop runs.
    save->triggerClick();
    ASSERT_TRUE (dispatchUntil ([&] { return expected.existsAsFile(); })) << "the chosen file is saved";
    EXPECT_EQ (presets.getCurrentPreset(), PresetManager::Preset (expected, "User"));
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0) << "the dialog is gone";
}

TEST_F (ProcessorHooksTest, AnAlertOfTheProcessorOpensAWindowAndReportsItsButton)
{
    // -1 means that no button has been reported yet; the alert is ended with 1 below, so the two
    // cannot be confused.
    int result = -1;
    processor.requestAlert (juce::MessageBoxOptions()
                                .withTitle ("Missing file")
                                .withMessage ("The file could not be found.")
                                .withButton ("Ok"),
                            [&result] (int chosen) { result = chosen; });

    ASSERT_TRUE (dispatchUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
    auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Missing file");
    alert->exitModalState (1);
    ASSERT_TRUE (dispatchUntil ([&result] { return result != -1; }));
    EXPECT_EQ (result, 1);
}

} // namespace
} // namespace Quorel::Plugin
