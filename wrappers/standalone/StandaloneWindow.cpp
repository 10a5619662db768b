/*
 * Runs the main window around a plug-in holder: it builds the holder, wraps the processor's editor
 * in a StandaloneContent, and opens at the stored position. The options menu, the notification
 * bar's settings button and the editor's command message all end in handleMenuResult, which acts
 * on the holder and then restyles the dialog that opened. The content refers to the holder and its
 * processor, so content is made after them and removed before them, both on reset and on
 * destruction.
 */
#include "wrappers/standalone/StandaloneWindow.h"

#include "ui/shell/MainEditorComponent.h"

#include "wrappers/standalone/StandaloneSettings.h"

#include <algorithm>

namespace Quorel::Standalone
{
namespace
{

// Runs after the menu closes. The result is 0 when nothing was chosen, and the window is null when
// it was deleted while the menu was open.
void menuChosen (int result, StandaloneWindow* window)
{
    if (window == nullptr || result == 0)
        return;

    // The menu's own window has just gone. Paint what it covered now: a dialog opened next can keep
    // the window from repainting that area until the dialog closes.
    window->repaint();
    if (auto* peer = window->getPeer())
        peer->performAnyPendingRepaintsNow();

    window->handleMenuResult (result);
}

} // namespace

StandaloneWindow::StandaloneWindow (const juce::String& title, juce::Colour backgroundColour,
                                    juce::PropertySet* settings) :
    juce::DocumentWindow (title, backgroundColour, minimiseButton | closeButton)
{
    setConstrainer (&constrainer);
    setTitleBarButtonsRequired (minimiseButton | closeButton, false);

    // The window's frame and title bar keep the editor's look; its own buttons take the shell's.
    optionsButton.setLookAndFeel (&shellLook);
    // Called on Component by name because ResizableWindow hides this method to steer children into
    // the content component; the button belongs to the window's own title bar.
    Component::addAndMakeVisible (optionsButton);
    optionsButton.addListener (this);
    optionsButton.setTriggeredOnMouseDown (true);

    // The holder decodes the stored state as soon as it exists.
    if (settings != nullptr)
        StandaloneSettings::discardMalformedState (*settings);

    pluginHolder = std::make_unique<juce::StandalonePluginHolder> (
        settings, false, juce::String(), nullptr, juce::Array<juce::StandalonePluginHolder::PluginInOuts>(), false);

    deviceNotice = std::make_unique<DeviceNotice> (pluginHolder->deviceManager);
    Component::addChildComponent (*deviceNotice);

    // The content must be in place before the bounds are worked out: setting it sizes the window,
    // and getWidth and getHeight below read that size.
    updateContent();
    setBoundsConstrained (
        getInitialBounds (juce::Desktop::getInstance().getDisplays(), settings, getWidth(), getHeight()));

    if (auto* editor = getAudioProcessor()->getActiveEditor())
        setResizable (editor->isResizable(), false);
}

// The position is stored first, then audio stops and the content goes before the notice and the
// holder it depends on. The base window outlives this class's members, so it must let go of the
// constrainer before that member is destroyed. The button and any dialog still open must likewise
// stop using shellLook.
StandaloneWindow::~StandaloneWindow()
{
    if (auto* settings = pluginHolder->settings.get())
    {
        settings->setValue (StandaloneSettings::windowXKey, getX());
        settings->setValue (StandaloneSettings::windowYKey, getY());
    }

    pluginHolder->stopPlaying();
    constrainer.setContent (nullptr);
    clearContentComponent();
    deviceNotice = nullptr;
    pluginHolder = nullptr;
    setConstrainer (nullptr);

    for (auto& dialog : dialogs)
        if (dialog != nullptr)
            dialog->setLookAndFeel (nullptr);
    optionsButton.setLookAndFeel (nullptr);
}

StandaloneContent* StandaloneWindow::getContent() const
{
    return dynamic_cast<StandaloneContent*> (getContentComponent());
}

// The editor goes with the content before its processor is deleted, and audio is stopped
// throughout the swap. Without removing the key, the discarded state would stay in the settings.
void StandaloneWindow::resetToDefaultState()
{
    pluginHolder->stopPlaying();
    constrainer.setContent (nullptr);
    clearContentComponent();
    pluginHolder->deletePlugin();

    if (auto* settings = pluginHolder->settings.get())
        settings->removeValue (StandaloneSettings::filterStateKey);

    pluginHolder->createPlugin();
    updateContent();
    pluginHolder->startPlaying();
}

void StandaloneWindow::closeButtonPressed()
{
    // Saved before onQuit, which may start shutting the application down.
    pluginHolder->savePluginState();
    if (onQuit)
        onQuit();
}

juce::PopupMenu StandaloneWindow::createOptionsMenu()
{
    juce::PopupMenu menu;
    menu.addItem (audioSettingsItem, "Audio/MIDI Settings...");
    menu.addSeparator();
    menu.addItem (saveStateItem, "Save current state...");
    menu.addItem (loadStateItem, "Load a saved state...");
    menu.addSeparator();
    menu.addItem (resetStateItem, "Reset to default state");
    return menu;
}

void StandaloneWindow::handleMenuResult (int itemId)
{
    switch (itemId)
    {
        case audioSettingsItem:
            pluginHolder->showAudioSettingsDialog();
            adoptOpenedDialog();
            break;
        case saveStateItem:
            pluginHolder->askUserToSaveState();
            adoptOpenedDialog();
            break;
        case loadStateItem:
            pluginHolder->askUserToLoadState();
            adoptOpenedDialog();
            break;
        case resetStateItem:
            resetToDefaultState();
            break;
        default:
            break;
    }
}

void StandaloneWindow::adoptOpenedDialog()
{
    // The holder's dialogs open modally and at once, unless the platform's own dialog is used.
    auto* dialog = dynamic_cast<juce::ResizableWindow*> (juce::Component::getCurrentlyModalComponent());
    // No modal window means there is nothing to style, as with a native file chooser. The window
    // itself is ruled out so that its frame keeps its own look.
    if (dialog == nullptr || dialog == this || !dialog->isOnDesktop())
        return;

    // Safe pointers turn null once their dialogs are deleted; dropping them here keeps the list
    // from growing with each dialog opened.
    dialogs.erase (std::remove (dialogs.begin(), dialogs.end(), nullptr), dialogs.end());
    dialog->setLookAndFeel (&shellLook);
    dialogs.emplace_back (dialog);
}

void StandaloneWindow::handleCommandMessage (int commandId)
{
    if (commandId == UI::Layout::MainEditorComponent::audioSettingsCommand)
        handleMenuResult (audioSettingsItem);
    else
        juce::DocumentWindow::handleCommandMessage (commandId);
}

void StandaloneWindow::resized()
{
    juce::DocumentWindow::resized();
    optionsButton.setBounds (8, 6, 60, getTitleBarHeight() - 8);
    // Between the "Options" button and the centred title.
    if (deviceNotice != nullptr)
        deviceNotice->setBounds (optionsButton.getRight() + 8, 6, juce::jmax (0, getWidth() / 2 - 180),
                                 getTitleBarHeight() - 8);
}

// Clamps twice: to the union of all displays, then to the user area of the display found there. On
// one 1920 by 1080 display with a user area 1040 high, an 800 by 600 window stored at (5000, 900)
// goes first to (1120, 480), then to (1120, 440).
juce::Rectangle<int> StandaloneWindow::getInitialBounds (const juce::Displays& displays,
                                                         const juce::PropertySet* settings, int width, int height)
{
    // Stored values can be anything: the size and position are brought within the displays first, so
    // that no sum below can overflow.
    juce::Rectangle<int> everyDisplay;
    for (const auto& display : displays.displays)
        everyDisplay = everyDisplay.getUnion (display.totalArea);

    if (!everyDisplay.isEmpty())
    {
        width = juce::jlimit (0, everyDisplay.getWidth(), width);
        height = juce::jlimit (0, everyDisplay.getHeight(), height);
    }

    if (settings != nullptr && !everyDisplay.isEmpty())
    {
        auto x = settings->getIntValue (StandaloneSettings::windowXKey, StandaloneSettings::absentPosition);
        auto y = settings->getIntValue (StandaloneSettings::windowYKey, StandaloneSettings::absentPosition);

        if (x != StandaloneSettings::absentPosition && y != StandaloneSettings::absentPosition)
        {
            x = juce::jlimit (everyDisplay.getX(), everyDisplay.getRight() - width, x);
            y = juce::jlimit (everyDisplay.getY(), everyDisplay.getBottom() - height, y);

            if (const auto* display = displays.getDisplayForRect ({x, y, width, height}))
            {
                const auto limits = display->userArea;
                // A window wider than the user area would put the upper limit below the lower one;
                // jmax then pins it to the left edge, and the same holds for the height and the
                // top edge.
                return {juce::jlimit (limits.getX(), juce::jmax (limits.getX(), limits.getRight() - width), x),
                        juce::jlimit (limits.getY(), juce::jmax (limits.getY(), limits.getBottom() - height), y), width,
                        height};
            }
        }
    }

    if (const auto* primary = displays.getPrimaryDisplay())
    {
        const auto area = primary->userArea;
        return {area.getCentreX() - width / 2, area.getCentreY() - height / 2, width, height};
    }

    return {0, 0, width, height};
}

void StandaloneWindow::updateContent()
{
    auto* content = new StandaloneContent (*pluginHolder);
    content->getNotificationBar().setLookAndFeel (&shellLook);
    // Replaces the handler the content set for itself, so that a dialog opened from the bar also
    // passes through adoptOpenedDialog.
    content->getNotificationBar().onSettings = [this] { handleMenuResult (audioSettingsItem); };
    constrainer.setContent (content);
    setContentOwned (content, true);
}

void StandaloneWindow::buttonClicked (juce::Button*)
{
    // The menu returns at once and reports later; forComponent tracks the window, so menuChosen
    // gets null if it is gone by then.
    createOptionsMenu().showMenuAsync (juce::PopupMenu::Options(),
                                       juce::ModalCallbackFunction::forComponent (menuChosen, this));
}

} // namespace Quorel::Standalone
