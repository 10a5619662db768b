/*
 * Drives the standalone window with a ShellTestProcessor and checks the mute bar, the dialogs,
 * size and position, and how the state is stored and restored. The fixture owns the settings and
 * the window; the window gets a bare pointer to the settings, so it must go before they are
 * replaced or deleted. Static processor flags and stored values are set before open(), because
 * they take effect while the window is built. Clicks and mute changes arrive asynchronously, so
 * helpers run the message loop before a result is checked. A restart is played by destroying the
 * window, calling reopenSettings() and opening again.
 */
#include "wrappers/standalone/StandaloneWindow.h"
#include "ShellTestProcessor.h"
#include "ui/style/QuorelLnf.h"
#include "wrappers/standalone/StandaloneSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

namespace Quorel::Standalone
{
namespace
{

using Testing::ShellTestProcessor;

// Runs the message loop for 30 ms, which delivers posted clicks, value changes and the deletion of
// closed dialogs. Without it the expectations would see the state from before the event.
void drainMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

/** A click as the button's own click handling delivers it. */
void click (juce::Button& button)
{
    // Only posts a message; the button reacts once the loop below runs.
    button.triggerClick();
    drainMessages();
}

// Looks at top-level desktop components only, and returns null when no dialog has the title. The
// tests use that null to show that a dialog is really gone.
juce::DialogWindow* findDialog (const juce::String& title)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            if (dialog->getName() == title)
                return dialog;
    return nullptr;
}

// Searches depth first and needs both the type and the name to match. The parent itself is not
// considered, and null means that no descendant fits.
template <typename ComponentType>
ComponentType* findChild (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* match = dynamic_cast<ComponentType*> (child); match != nullptr && child->getName() == name)
            return match;
        if (auto* found = findChild<ComponentType> (*child, name))
            return found;
    }
    return nullptr;
}

/** A settings file in a fresh folder, and windows opened on it as the application opens its own
    (never shown, so no window manager moves them). */
class StandaloneWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These flags are static and keep what an earlier test set, so they are put back before
        // each test. A test that needs other values changes them before it calls open().
        ShellTestProcessor::nextHasInput = true;
        ShellTestProcessor::nextHasResizableEditor = false;
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("quorel-shell-" + juce::Uuid().toString());
        reopenSettings();
    }

    void TearDown() override
    {
        // The order matters: the window uses the settings through a bare pointer, and a
        // PropertiesFile with unsaved changes writes them in its destructor, which would bring the
        // file back if the folder were deleted first.
        window = nullptr;
        settings = nullptr;
        folder.deleteRecursively();
    }

    /** Saves the settings file and reads it again, as the next start of the application does. */
    void reopenSettings()
    {
        // SetUp() calls this with no settings yet, so there is nothing to save the first time.
        // Later callers must have destroyed the window, which would otherwise keep a pointer to
        // the replaced object.
        if (settings != nullptr)
        {
            ASSERT_TRUE (settings->save());
        }
        settings = std::make_unique<juce::PropertiesFile> (StandaloneSettings::makeOptions (folder));
    }

    StandaloneWindow& open()
    {
        window = std::make_unique<StandaloneWindow> ("Quorel Dizadada", juce::Colours::darkgrey, settings.get());
        // Counts the request to quit in place of ending the test program, so a test can check that
        // closing asked for it once.
        window->onQuit = [this] { ++quitRequests; };
        return *window;
    }

    void close()
    {
        // Closes as the user does, which stores the state. Tests that merely set window to null
        // skip this step.
        window->closeButtonPressed();
        window = nullptr;
    }

    // Fetched anew on each call, because a reset replaces the processor and a reference kept from
    // before would dangle.
    ShellTestProcessor& processor() { return *dynamic_cast<ShellTestProcessor*> (window->getAudioProcessor()); }
    StandaloneContent& content() { return *window->getContent(); }
    juce::Value& muted() { return window->getPluginHolder().getMuteInputValue(); }

    /** Value listeners hear of a change asynchronously. */
    void setMuted (bool shouldMute)
    {
        muted() = shouldMute;
        drainMessages();
    }

    // Builds the text that the settings must hold for a given processor state, so tests can both
    // plant a stored state and compare one.
    static juce::String storedStateOf (const juce::String& text)
    {
        return ShellTestProcessor::encodeState (text).toBase64Encoding();
    }

    juce::File folder;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<StandaloneWindow> window;
    int quitRequests = 0;
};

TEST_F (StandaloneWindowTest, FirstStartMutesTheInputShowsTheBarAndCentresTheWindow)
{
    // Guards the premise: with no file, the values below are defaults and not something stored.
    ASSERT_FALSE (settings->getFile().exists());
    open();

    EXPECT_TRUE ((bool) muted().getValue());
    // The value that listeners watch and the holder's own flag are separate, so both are checked
    // here and after each later change.
    EXPECT_TRUE (window->getPluginHolder().muteInput.load());
    EXPECT_EQ (processor().restores, 0);

    ASSERT_TRUE (content().isNotificationShown());
    EXPECT_TRUE (content().getNotificationBar().isVisible());
    EXPECT_EQ (content().getNotificationBar().getBounds(), juce::Rectangle<int> (0, 0, 400, 30));
    EXPECT_EQ (content().getEditor()->getBounds(), juce::Rectangle<int> (0, 30, 400, 300));
    // The editor is 300 high and the bar 30, so the content is 330 while the bar shows. The editor
    // moves down by 30 and keeps its size.
    EXPECT_EQ (content().getHeight(), 330);

    const auto userArea = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // One pixel of tolerance covers the rounding when a size or an area is odd.
    EXPECT_NEAR (window->getBounds().getCentreX(), userArea.getCentreX(), 1);
    EXPECT_NEAR (window->getBounds().getCentreY(), userArea.getCentreY(), 1);
}

TEST_F (StandaloneWindowTest, TheMuteValueShowsAndHidesTheBarAndResizesByItsHeight)
{
    open();
    // The window's height includes its frame, which differs between systems, so the test compares
    // differences from this height instead of a fixed number.
    const auto mutedWindowHeight = window->getHeight();

    setMuted (false);
    EXPECT_FALSE (window->getPluginHolder().muteInput.load());
    EXPECT_FALSE (content().isNotificationShown());
    EXPECT_FALSE (content().getNotificationBar().isVisible());
    EXPECT_EQ (content().getHeight(), 300);
    EXPECT_EQ (window->getHeight(), mutedWindowHeight - 30);
    EXPECT_EQ (content().getEditor()->getBounds(), juce::Rectangle<int> (0, 0, 400, 300));

    setMuted (true);
    EXPECT_TRUE (window->getPluginHolder().muteInput.load());
    EXPECT_TRUE (content().getNotificationBar().isVisible());
    EXPECT_EQ (content().getHeight(), 330);
    EXPECT_EQ (window->getHeight(), mutedWindowHeight);
    EXPECT_EQ (content().getEditor()->getY(), 30);
}

TEST_F (StandaloneWindowTest, CloseHidesTheBarUntilTheMuteValueChangesAndLeavesTheInputMuted)
{
    open();
    const auto mutedWindowHeight = window->getHeight();

    click (content().getNotificationBar().getCloseButton());
    EXPECT_FALSE (content().getNotificationBar().isVisible());
    EXPECT_EQ (content().getHeight(), 300);
    EXPECT_EQ (window->getHeight(), mutedWindowHeight - 30);
    EXPECT_TRUE ((bool) muted().getValue());
    EXPECT_TRUE (window->getPluginHolder().muteInput.load());

    setMuted (false);
    EXPECT_FALSE (content().getNotificationBar().isVisible());
    // The bar was already hidden, so unmuting must not take its 30 pixels off a second time; the
    // content stays at 300.
    EXPECT_EQ (content().getHeight(), 300);

    setMuted (true);
    EXPECT_TRUE (content().getNotificationBar().isVisible());
    EXPECT_EQ (content().getHeight(), 330);

    // The next start shows the bar again while the input stays muted.
    click (content().getNotificationBar().getCloseButton());
    // Destroyed before the settings are read again. That the bar was closed isn't remembered
    // across a start; only the muted input is.
    window = nullptr;
    reopenSettings();
    open();
    EXPECT_TRUE (content().getNotificationBar().isVisible());
}

TEST_F (StandaloneWindowTest, TheSettingsDialogsMuteToggleDrivesTheBar)
{
    open();
    click (content().getNotificationBar().getSettingsButton());

    auto* dialog = findDialog ("Audio/MIDI Settings");
    ASSERT_NE (dialog, nullptr);
    auto* toggle = findChild<juce::ToggleButton> (*dialog, "Mute audio input");
    ASSERT_NE (toggle, nullptr);
    ASSERT_TRUE (toggle->isVisible());
    EXPECT_TRUE (toggle->getToggleState());
    auto* label = findChild<juce::Label> (*dialog, "Feedback Loop:");
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getAttachedComponent(), toggle);

    click (*toggle);
    EXPECT_FALSE ((bool) muted().getValue());
    EXPECT_FALSE (content().getNotificationBar().isVisible());

    click (*toggle);
    EXPECT_TRUE ((bool) muted().getValue());
    EXPECT_TRUE (content().getNotificationBar().isVisible());

    dialog->exitModalState (0);
    drainMessages();
    // Once this holds, the dialog found next must be a new one. The old pointer is no longer valid
    // and is looked up again.
    EXPECT_EQ (findDialog ("Audio/MIDI Settings"), nullptr);

    // The "Options" menu's first item opens the same dialog.
    window->handleMenuResult (StandaloneWindow::audioSettingsItem);
    dialog = findDialog ("Audio/MIDI Settings");
    ASSERT_NE (dialog, nullptr);
    dialog->exitModalState (0);
    drainMessages();
}

/** The brightest pixel of the component drawn over the background it sits on, 0 to 1. */
float brightestOf (juce::Component& component, juce::Colour background)
{
    // The image is not cleared on creation because fillAll() covers it. The inner scope ends the
    // Graphics object before pixels are read, so that all drawing has reached the image. A
    // background of 0x1c gives a floor of 28 / 255, about 0.11, so a result above 0.7 must come
    // from the component.
    juce::Image image (juce::Image::RGB, component.getWidth(), component.getHeight(), false);
    {
        juce::Graphics g (image);
        g.fillAll (background);
        component.paintEntireComponent (g, false);
    }
    float brightest = 0.0f;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            brightest = juce::jmax (brightest, image.getPixelAt (x, y).getBrightness());
    return brightest;
}

juce::TextButton* findButtonWithText (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* found = findButtonWithText (*child, text))
            return found;
    }
    return nullptr;
}

TEST_F (StandaloneWindowTest, TheWindowsControlsAndTheDialogsItOpensReadAsEnabledUnderTheEditorsLook)
{
    // The editor makes its look the process default, whose text buttons are dim outlines.
    UI::Style::QuorelLnf editorLook (nullptr);
    editorLook.makeProcessDefault();
    open();
    const auto background = juce::Colour (0xff1c1c1c);

    for (const auto* name : {"Options", "Settings...", "Close"})
    {
        SCOPED_TRACE (name);
        auto* button = findButtonWithText (*window, name);
        ASSERT_NE (button, nullptr);
        EXPECT_GT (brightestOf (*button, background), 0.7f) << "the caption stands out";
    }

    struct Opening
    {
        const char* what;
        std::function<void (StandaloneWindow&)> open;
        bool isFileDialog;
    };
    const Opening openings[] = {
        {"Options > Audio/MIDI Settings...",
         [] (StandaloneWindow& w) { w.handleMenuResult (StandaloneWindow::audioSettingsItem); }, false},
        {"the bar's Settings...",
         [] (StandaloneWindow& w) { w.getContent()->getNotificationBar().getSettingsButton().triggerClick(); }, false},
        {"Options > Save current state...",
         [] (StandaloneWindow& w) { w.handleMenuResult (StandaloneWindow::saveStateItem); }, true},
        {"Options > Load a saved state...",
         [] (StandaloneWindow& w) { w.handleMenuResult (StandaloneWindow::loadStateItem); }, true},
    };

    for (const auto& opening : openings)
    {
        SCOPED_TRACE (opening.what);
        // A native file dialog is not a JUCE component, so there would be nothing to find or draw.
        // These two openings are checked only where JUCE shows its own dialog.
        if (opening.isFileDialog && juce::FileChooser::isPlatformDialogAvailable())
            continue;

        opening.open (*window);
        drainMessages();
        auto* dialog = juce::Component::getCurrentlyModalComponent();
        ASSERT_NE (dialog, nullptr);
        // Compares addresses: the dialog must use the window's own look object and not the process
        // default set above.
        EXPECT_EQ (&dialog->getLookAndFeel(), &window->getShellLookAndFeel());

        if (opening.isFileDialog)
        {
            auto* cancel = findButtonWithText (*dialog, "Cancel");
            ASSERT_NE (cancel, nullptr);
            EXPECT_GT (brightestOf (*cancel, background), 0.7f) << "the dialog's button stands out";
        }

        // Each dialog must be gone before the next opening, or the modal component found then
        // could be the old one.
        dialog->exitModalState (0);
        drainMessages();
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    }

    // editorLook is a local and dies at the end of this body, before TearDown() runs. The window
    // is destroyed here so that it doesn't outlive the look.
    window = nullptr;
}

TEST_F (StandaloneWindowTest, WithoutAnInputThereIsNoBarAndNoMuteToggle)
{
    ShellTestProcessor::nextHasInput = false;
    open();

    EXPECT_FALSE (window->getPluginHolder().getProcessorHasPotentialFeedbackLoop());
    EXPECT_FALSE (content().getNotificationBar().isVisible());
    EXPECT_EQ (content().getHeight(), 300);

    // Changes the value both ways, because a bar that wrongly followed it would only appear on the
    // change back to muted.
    setMuted (false);
    setMuted (true);
    EXPECT_FALSE (content().getNotificationBar().isVisible());
    EXPECT_EQ (content().getHeight(), 300);
}

TEST_F (StandaloneWindowTest, TheWindowsSizeLimitsLeaveRoomForTheBarWhileItIsShown)
{
    ShellTestProcessor::nextHasResizableEditor = true;
    open();
    ASSERT_TRUE (window->isResizable());
    const auto frame = window->getHeight() - content().getHeight();

    // What dragging the bottom-right corner far below the editor's minimum gives the window: the
    // editor's minimum plus the frame and, while shown, the bar, so the editor is never squeezed.
    const auto dragTo = [this] (int width, int height)
    {
        auto bounds = window->getBounds().withSize (width, height);
        // The last four flags name the edges being dragged: top and left stay, bottom and right
        // move. The constrainer changes the local copy, so the window itself keeps its size.
        window->getConstrainer()->checkBounds (bounds, window->getBounds(),
                                               juce::Desktop::getInstance().getDisplays().getTotalBounds (true), false,
                                               false, true, true);
        return bounds;
    };

    EXPECT_EQ (dragTo (50, 50).getHeight(), frame + 30 + ShellTestProcessor::minimumEditorHeight);
    window->setBoundsConstrained (window->getBounds().withSize (50, 50));
    EXPECT_EQ (content().getEditor()->getBounds(), juce::Rectangle<int> (0, 30, ShellTestProcessor::minimumEditorWidth,
                                                                         ShellTestProcessor::minimumEditorHeight));

    click (content().getNotificationBar().getCloseButton());
    // Hiding the bar must also lower the limit by its 30 pixels, or the window would keep a
    // minimum larger than its content needs.
    EXPECT_EQ (dragTo (50, 50).getHeight(), frame + ShellTestProcessor::minimumEditorHeight);
}

TEST_F (StandaloneWindowTest, TheStateIsStoredOnCloseAndRestoredAtTheNextStart)
{
    // Offset from the user area's origin, since the primary display's usable area need not start
    // at (0, 0). With an origin of (0, 25) the position is (120, 165).
    const auto position =
        juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getPosition().translated (120, 140);
    open();
    processor().state = "edited";
    window->setTopLeftPosition (position);
    close();
    EXPECT_EQ (quitRequests, 1);
    EXPECT_EQ (settings->getValue ("filterState"), storedStateOf ("edited"));
    EXPECT_EQ (settings->getIntValue ("windowX"), position.x);
    EXPECT_EQ (settings->getIntValue ("windowY"), position.y);
    EXPECT_TRUE (settings->containsKey ("audioSetup"));
    EXPECT_TRUE (settings->getBoolValue ("shouldMuteInput"));

    reopenSettings();
    open();
    EXPECT_EQ (processor().restores, 1);
    EXPECT_EQ (processor().state, "edited");
    EXPECT_EQ (window->getPosition(), position);
}

TEST_F (StandaloneWindowTest, AMalformedStoredStateIsDroppedUnread)
{
    static const struct
    {
        const char* label;
        // Four characters hold 3 bytes, while a count of 1000 needs 1334 characters. After open()
        // the key must be gone and the processor untouched, with no restore attempted.
        const char* stored;
    } cases[] = {
        // The framework's decoder would try to allocate about 2^64 bytes for this one.
        {"count past the int range", "4000000000.ABCD"},
        {"count larger than the text", "1000.ABCD"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        settings->setValue ("filterState", c.stored);
        open();
        EXPECT_EQ (processor().restores, 0);
        EXPECT_EQ (processor().state, ShellTestProcessor::defaultState);
        EXPECT_FALSE (settings->containsKey ("filterState"));
        window = nullptr;
    }
}

TEST_F (StandaloneWindowTest, ResetToDefaultStateMakesAFreshProcessorAndForgetsTheStoredState)
{
    settings->setValue ("filterState", storedStateOf ("edited"));
    open();
    ASSERT_EQ (processor().state, "edited");
    // The counter is static and runs on across tests, so only the increase by one means anything.
    const auto created = ShellTestProcessor::instancesCreated;

    window->handleMenuResult (StandaloneWindow::resetStateItem);

    EXPECT_EQ (ShellTestProcessor::instancesCreated, created + 1);
    EXPECT_EQ (processor().state, ShellTestProcessor::defaultState);
    EXPECT_EQ (processor().restores, 0);
    EXPECT_FALSE (settings->containsKey ("filterState"));
    // The player, the editor and the window must all refer to the new processor; one still tied to
    // the old would use a deleted object.
    EXPECT_EQ (window->getPluginHolder().player.getCurrentProcessor(), window->getAudioProcessor());
    ASSERT_NE (content().getEditor(), nullptr);
    EXPECT_EQ (content().getEditor()->getAudioProcessor(), window->getAudioProcessor());
    EXPECT_TRUE (content().getNotificationBar().isVisible());
    EXPECT_EQ (content().getHeight(), 330);

    close();
    // The reset removed the stored state, and closing writes one again, now of the default.
    EXPECT_EQ (settings->getValue ("filterState"), storedStateOf (ShellTestProcessor::defaultState));
}

struct PlacementCase
{
    const char* label;
    juce::Point<int> stored;
    bool centred;
    juce::Point<int> expected;
};

TEST_F (StandaloneWindowTest, AStoredPositionIsKeptInsideADisplaysUserArea)
{
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    open();
    // The size is measured on a real window, frame included. On an area of 1920 by 1040 at the
    // origin, a window of 400 by 360 that is too far right and down must land at (1520, 680).
    const auto size = window->getBounds().getBottomRight() - window->getPosition();
    window = nullptr;

    // The case half off the right edge starts at x = 1720 in that example and moves to 1520, while
    // its y is kept: each axis is corrected by itself. A stored -100 counts as absent, so the
    // window is centred although the other coordinate could be used.
    const PlacementCase cases[] = {
        {"on the display", area.getPosition() + juce::Point<int> (120, 140), false,
         area.getPosition() + juce::Point<int> (120, 140)},
        {"past a display that is gone", area.getBottomRight() + juce::Point<int> (5000, 5000), false,
         area.getBottomRight() - size},
        {"before the first display", area.getPosition() - juce::Point<int> (5000, 5000), false, area.getPosition()},
        {"half off the right edge",
         {area.getRight() - size.x / 2, area.getY() + 10},
         false,
         {area.getRight() - size.x, area.getY() + 10}},
        {"one coordinate absent", {-100, 200}, true, {}},
        // Sums with such values overflowed before they were brought within the displays.
        {"near the largest int",
         {std::numeric_limits<int>::max() - 1, std::numeric_limits<int>::max() - 1},
         false,
         area.getBottomRight() - size},
        {"near the smallest int",
         {std::numeric_limits<int>::min() + 1, std::numeric_limits<int>::min() + 1},
         false,
         area.getPosition()},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        settings->setValue ("windowX", c.stored.x);
        settings->setValue ("windowY", c.stored.y);
        open();
        if (c.centred)
        {
            EXPECT_NEAR (window->getBounds().getCentreX(), area.getCentreX(), 1);
            EXPECT_NEAR (window->getBounds().getCentreY(), area.getCentreY(), 1);
        }
        else
            EXPECT_EQ (window->getPosition(), c.expected);
        window = nullptr;
    }
}

TEST_F (StandaloneWindowTest, ASizeLargerThanTheDisplaysIsBroughtWithinThem)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto total = displays.getTotalBounds (false);
    settings->setValue ("windowX", std::numeric_limits<int>::max());
    settings->setValue ("windowY", std::numeric_limits<int>::max());

    // The largest int for both size and position checks that the arithmetic copes at its limits.
    // getInitialBounds() is static, so no window of that size has to exist.
    const auto huge = std::numeric_limits<int>::max();
    const auto placed = StandaloneWindow::getInitialBounds (displays, settings.get(), huge, huge);
    EXPECT_TRUE (total.contains (placed)) << placed.toString();

    // Without settings the bounds take the centred path, which must limit the size as well.
    const auto centred = StandaloneWindow::getInitialBounds (displays, nullptr, huge, huge);
    EXPECT_LE (centred.getWidth(), total.getWidth());
    EXPECT_LE (centred.getHeight(), total.getHeight());
}

} // namespace
} // namespace Quorel::Standalone
