#pragma once

#include "ui/style/DialogLookAndFeel.h"
#include "wrappers/standalone/ContentConstrainer.h"
#include "wrappers/standalone/DeviceNotice.h"
#include "wrappers/standalone/StandaloneContent.h"

#include <functional>
#include <memory>
#include <vector>

namespace Quorel::Standalone
{

/** The standalone application's main window. It owns the plug-in holder (processor, audio
    devices, player, mute value), shows the processor's editor under an "Options" menu, and
    keeps its position in the settings. Its own controls and the dialogs it opens are drawn with
    the shell's look-and-feel; the editor keeps its own. */
class StandaloneWindow : public juce::DocumentWindow, private juce::Button::Listener
{
public:
    enum MenuItem
    {
        audioSettingsItem = 1,
        saveStateItem = 2,
        loadStateItem = 3,
        resetStateItem = 4
    };

    /** The settings may be null; they are not owned and must outlive the window. */
    StandaloneWindow (const juce::String& title, juce::Colour backgroundColour, juce::PropertySet* settings);
    ~StandaloneWindow() override;

    juce::StandalonePluginHolder& getPluginHolder() noexcept { return *pluginHolder; }
    juce::AudioProcessor* getAudioProcessor() const noexcept { return pluginHolder->processor.get(); }
    StandaloneContent* getContent() const;
    DeviceNotice& getDeviceNotice() noexcept { return *deviceNotice; }

    /** Replaces the processor by a new one in its default state and forgets the stored state. */
    void resetToDefaultState();

    /** Stores the processor's state, then calls onQuit. */
    void closeButtonPressed() override;

    /** What the close button does after storing the state; quits the application by default. */
    std::function<void()> onQuit = [] { juce::JUCEApplicationBase::quit(); };

    static juce::PopupMenu createOptionsMenu();
    /** Runs a chosen item; a dialog it opens takes the shell's look-and-feel. */
    void handleMenuResult (int itemId);

    /** The look-and-feel of the window's own controls and of its dialogs. */
    juce::LookAndFeel& getShellLookAndFeel() noexcept { return shellLook; }

    /** The editor's main menu asks for the audio and MIDI settings with a command message. */
    void handleCommandMessage (int commandId) override;

    void resized() override;

    /** Where a window of the given size opens: at the stored position, moved into the user area
        of the display that holds it, or centred on the primary display. */
    static juce::Rectangle<int> getInitialBounds (const juce::Displays&, const juce::PropertySet* settings, int width,
                                                  int height);

private:
    void updateContent();
    void buttonClicked (juce::Button*) override;
    /** Gives the dialog that the last action opened (the current modal window) the shell's look. */
    void adoptOpenedDialog();

    // Declared first: the window, its controls and its dialogs use it until the window is gone.
    UI::Style::DialogLookAndFeel shellLook;
    std::vector<juce::Component::SafePointer<juce::Component>> dialogs;
    juce::TextButton optionsButton {"Options"};
    ContentConstrainer constrainer {*this};
    std::unique_ptr<juce::StandalonePluginHolder> pluginHolder;
    std::unique_ptr<DeviceNotice> deviceNotice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneWindow)
};

} // namespace Quorel::Standalone
