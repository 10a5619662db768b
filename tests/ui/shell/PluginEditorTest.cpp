/*
 * Builds real processors and editors and checks window size, look and feel, undo keys and display
 * limits against exact numbers. The scale, key and limit tests go through OpenEditor, which writes
 * a scale into the parameter state before the editor exists, so the opening size comes from it.
 * Resizing runs the other way: the new window height becomes a scale, which is written back to the
 * state and applied as the main component's transform. The last test drives the aspect ratio
 * constrainer alone, without an editor.
 */
#include "ui/shell/PluginEditor.h"
#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/undo/UndoManager.h"
#include "ui/shell/MainEditorComponent.h"

#include "tests/support/ScopedDataRoot.h"
#include "tests/ui/controls/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace Quorel::Plugin
{
namespace
{

TEST (PluginEditorTest, OpensOnAProcessorAtItsDefaultSize)
{
    PluginAudioProcessor processor (Edition::midi(),
                                    [] (PluginAudioProcessor& owner) { return new PluginEditor (owner); });
    // The factory passed to the constructor is what gives this processor an editor. The caller
    // owns what createEditor returns, and the processor is declared first so that it outlives that
    // editor.
    ASSERT_TRUE (processor.hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), PluginEditor::defaultWidth);
    EXPECT_EQ (editor->getHeight(), PluginEditor::defaultHeight);
}

TEST (PluginEditorTest, TwoOpenEditorsKeepTheProgramsLookWhenOneCloses)
{
    PluginAudioProcessor first (Edition::midi(), [] (PluginAudioProcessor& owner) { return new PluginEditor (owner); });
    PluginAudioProcessor second (Edition::midi(),
                                 [] (PluginAudioProcessor& owner) { return new PluginEditor (owner); });
    std::unique_ptr<juce::AudioProcessorEditor> firstEditor (first.createEditor());
    std::unique_ptr<juce::AudioProcessorEditor> secondEditor (second.createEditor());

    // The default look and feel is one global shared by all JUCE components in the process, so two
    // editors in one host compete for it.
    auto* secondLook = &secondEditor->getLookAndFeel();
    EXPECT_NE (dynamic_cast<Quorel::UI::Style::QuorelLnf*> (secondLook), nullptr);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), secondLook);

    // The newer editor closes first. If its look went away with it, the older window would be left
    // without the program's style, so the default must now be the look the first editor uses.
    secondEditor.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &firstEditor->getLookAndFeel());
    firstEditor.reset();
    // Once the last editor is gone the global must be given back, or later windows in the process
    // would still be drawn with this look.
    EXPECT_EQ (dynamic_cast<Quorel::UI::Style::QuorelLnf*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

/** An editor on a processor whose state holds the given scale ("local_gui_scale"), or none. */
struct OpenEditor
{
    explicit OpenEditor (std::optional<double> storedScale = std::nullopt)
    {
        // This has to come before createEditor, because the editor takes its opening size from the
        // stored scale. Without a value the property stays absent and the editor picks its own
        // default.
        if (storedScale.has_value())
            processor.getParameterManager().getState().setProperty (PluginEditor::scaleProperty, *storedScale, nullptr);
        editor.reset (dynamic_cast<PluginEditor*> (processor.createEditor()));
    }

    ~OpenEditor()
    {
        // The editor goes first, then the queued messages run while the processor and the data
        // root still exist, so that a late callback does not reach into the next test.
        editor.reset();
        UI::Testing::drainMessages();
    }

    juce::var stored() { return processor.getParameterManager().getState().getProperty (PluginEditor::scaleProperty); }

    // Declared before the processor so that it is set up first and removed last, which keeps it in
    // place for the processor's whole life.
    const Quorel::Testing::ScopedDataRoot dataRoot;
    PluginAudioProcessor processor {Edition::midi(),
                                    [] (PluginAudioProcessor& owner) { return new PluginEditor (owner); }};
    std::unique_ptr<PluginEditor> editor;
};

TEST (PluginEditorTest, TheDefaultScaleUsesAtMostEightyPercentOfTheDisplay)
{
    const juce::Rectangle<int> large (0, 0, 1920, 1040), small (0, 0, 1280, 680);
    // Eighty percent of 1920 x 1040 is 1536 x 832, which holds the full 1292 x 545, so the scale
    // stays at 1 and is not enlarged.
    EXPECT_DOUBLE_EQ (PluginEditor::defaultScaleFor (&large), 1.0);
    // Eighty percent of 1280 x 680 is 1024 x 544. The width is the tighter side: 1024 / 1292 =
    // 0.79257, against 544 / 545 = 0.998 for the height.
    EXPECT_NEAR (PluginEditor::defaultScaleFor (&small), 0.79257, 0.00001);
    EXPECT_EQ ((int) (PluginEditor::defaultScaleFor (&small) * 1292), 1024);
    EXPECT_EQ ((int) (PluginEditor::defaultScaleFor (&small) * 545), 431);
    // With no display to measure, the editor falls back to its unscaled size.
    EXPECT_DOUBLE_EQ (PluginEditor::defaultScaleFor (nullptr), 1.0);
}

TEST (PluginEditorTest, TheStoredScaleOpensWithinItsRangeAndTheWindowHeightIsStored)
{
    struct Case
    {
        double stored;
        int width, height;
    };
    // Scales are held between 0.25 and 2: 3.0 opens as 2 x 1292 = 2584 wide, and 0.1 as 0.25 x
    // 1292 = 323. Fractions are dropped, so 1.5 x 545 = 817.5 gives 817. A negative scale is not
    // clamped to 0.25 but opens at the default size.
    for (const auto& c : {Case {3.0, 2584, 1090}, Case {0.1, 323, 136}, Case {1.5, 1938, 817}, Case {-1.0, 1292, 545}})
    {
        SCOPED_TRACE (c.stored);
        OpenEditor open (c.stored);
        EXPECT_EQ (open.editor->getWidth(), c.width);
        EXPECT_EQ (open.editor->getHeight(), c.height);
    }

    OpenEditor open;
    // The scale is the height divided by 545, held to the same range: 100 would give 0.18 and is
    // stored as 0.25, while 2000 would give 3.67 and is stored as 2. The width is left as it was,
    // which shows that the height alone decides.
    for (const auto& [height, scale] :
         {std::pair {1090, 2.0}, {100, 0.25}, {2000, 2.0}, {200, 200.0 / 545.0}, {545, 1.0}})
    {
        open.editor->setSize (open.editor->getWidth(), height);
        EXPECT_NEAR ((double) open.stored(), scale, 0.0001) << height;
        EXPECT_NEAR (open.editor->getMainComponent().getTransform().mat11, scale, 0.0001);
    }
    // The logical size stays at 1292 x 545 whatever the window height, because the scaling is done
    // by the transform and not by laying out the content again.
    EXPECT_EQ ((int) open.processor.getParameterManager().getState().getProperty (PluginEditor::logicalWidthProperty),
               1292);
    EXPECT_EQ (open.editor->getMainComponent().getBounds(), juce::Rectangle<int> (0, 0, 1292, 545));
    EXPECT_EQ (open.editor->getMainComponent().getComponentID(), "EditorComponent");
}

// The scale stored for a window height opens the editor at that height again, however often the
// session is saved and reopened.
TEST (PluginEditorTest, TheStoredScaleReopensAtTheHeightItWasStoredFor)
{
    // A height such as 431 gives the fraction 431 / 545, and multiplying back can land just below
    // 431. Cutting that off would shrink the window by a pixel on each reopening, hence the exact
    // comparison for the height. The width may differ by one, since it is cut to whole pixels
    // here.
    for (const int height : {253, 400, 431, 681, 700, 809, 1090})
    {
        SCOPED_TRACE (height);
        juce::var stored;
        {
            // The inner scope closes the first editor and its processor, so only the stored number
            // carries over to the second one.
            OpenEditor open;
            open.editor->setSize ((int) (height * PluginEditor::aspectRatio), height);
            stored = open.stored();
        }
        OpenEditor reopened ((double) stored);
        EXPECT_EQ (reopened.editor->getHeight(), height);
        EXPECT_NEAR (reopened.editor->getWidth(), height * PluginEditor::aspectRatio, 1.0);
    }
}

TEST (PluginEditorTest, CtrlZUndoesAndCtrlShiftZRedoesByTheLiveKeyState)
{
    OpenEditor open;
    auto& arrangement = *open.processor.getMainArrangement();
    const auto tracks = arrangement.getTracks().size();
    arrangement.createTrack ({false, "Keys"}, Core::Sequencer::ActionContext {});

    juce::ModifierKeys modifiers;
    bool zDown = true;
    // Both hooks capture by reference, so later changes to the two variables act like keys being
    // pressed and released between the calls.
    open.editor->currentModifiers = [&modifiers] { return modifiers; };
    open.editor->isKeyDown = [&zDown] (int key) { return key == 'Z' && zDown; };

    modifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    EXPECT_FALSE (open.editor->keyPressed (juce::KeyPress ('z'), nullptr)) << "Shift+Z without Ctrl";
    EXPECT_EQ (arrangement.getTracks().size(), tracks + 1);

    modifiers = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    // The key in the event is ignored in favour of the live state, so the event for 'a' still
    // undoes the added track.
    EXPECT_TRUE (open.editor->keyPressed (juce::KeyPress ('a'), nullptr)) << "any key while Ctrl and Z are held";
    EXPECT_EQ (arrangement.getTracks().size(), tracks);

    modifiers = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier);
    EXPECT_TRUE (open.editor->keyPressed (juce::KeyPress ('z'), nullptr));
    EXPECT_EQ (arrangement.getTracks().size(), tracks + 1);

    // Ctrl and Shift are still held here, so the released Z alone makes the editor decline the
    // key.
    zDown = false;
    EXPECT_FALSE (open.editor->keyPressed (juce::KeyPress ('z'), nullptr));
}

TEST (PluginEditorTest, TheSizeLimitsFollowTheDisplayTheWindowIsOn)
{
    // Starts from the largest window, 2584 x 1090, so that the limits have something to cut down.
    // The window must be on the desktop before the update, since the display is looked up from its
    // screen position.
    OpenEditor open (3.0);
    open.editor->addToDesktop (0);
    open.editor->setVisible (true);
    open.editor->updateDisplayConstraints();

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (open.editor->getScreenBounds());
    ASSERT_NE (display, nullptr);
    const auto area = display->userArea;
    auto& limits = open.editor->getSizeConstrainer();
    EXPECT_EQ (limits.getMaximumWidth(), area.getWidth());
    // On a 1920 x 1040 area, 1920 / 2.3706422 = 809.9 gives 809, which is below both 1090 and 1040
    // and becomes the limit. The lower bound of 253 is applied last and so wins even on a display
    // that is smaller than that.
    EXPECT_EQ (limits.getMaximumHeight(),
               juce::jmax (253, juce::jmin (juce::jmin ((int) std::floor (area.getWidth() / 2.3706422f), 1090),
                                            area.getHeight())));
    // The 2584 x 1090 window no longer fits the display and was brought inside the new limits once.
    EXPECT_LE (open.editor->getWidth(), limits.getMaximumWidth());
    EXPECT_LE (open.editor->getHeight(), limits.getMaximumHeight());
    open.editor->removeFromDesktop();
}

TEST (MinAspectRatioConstrainer, WidensFromTheEdgeBeingDragged)
{
    UI::Layout::MinAspectRatioConstrainer constrainer;
    constrainer.setSizeLimits (10, 10, 5000, 5000);

    juce::Rectangle<int> bounds (100, 0, 200, 200);
    // The four flags name the dragged edges in the order top, left, bottom, right, so this is a
    // drag of the right edge.
    constrainer.checkBounds (bounds, bounds, {}, false, false, false, true);
    EXPECT_EQ (bounds, juce::Rectangle<int> (100, 0, 200, 200)) << "0 keeps the framework's rules only";

    constrainer.minimumAspectRatio = 2.5f;
    bounds = {100, 0, 200, 200};
    constrainer.checkBounds (bounds, bounds, {}, false, false, false, true);
    // A height of 200 at a ratio of 2.5 needs a width of 500. The left edge is not being dragged
    // and stays at 100.
    EXPECT_EQ (bounds, juce::Rectangle<int> (100, 0, 500, 200));

    bounds = {600, 0, 200, 200};
    constrainer.checkBounds (bounds, bounds, {}, false, true, false, false);
    // The right edge is at 600 + 200 = 800, so a width of 500 moves the left edge to 300.
    EXPECT_EQ (bounds, juce::Rectangle<int> (300, 0, 500, 200)) << "the right edge stays put";
}

} // namespace
} // namespace Quorel::Plugin
