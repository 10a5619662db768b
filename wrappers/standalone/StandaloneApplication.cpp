/*
 * Runs the standalone program from start to exit. initialise opens the settings, then builds the
 * window on them and the waker on the window; shutdown takes these down in reverse. A quit request
 * saves the plug-in state and closes modal dialogs before the program ends.
 */
#include "wrappers/standalone/StandaloneApplication.h"

#include "wrappers/standalone/StandaloneSettings.h"

namespace Quorel::Standalone
{

StandaloneApplication::StandaloneApplication() = default;

const juce::String StandaloneApplication::getApplicationName() { return StandaloneSettings::applicationName; }

void StandaloneApplication::initialise (const juce::String&)
{
    juce::String settingsProblem;
    settings = StandaloneSettings::open (StandaloneSettings::getDefaultFolder(), &settingsProblem);
    mainWindow = std::make_unique<StandaloneWindow> (
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        settings.get());
    mainWindow->getDeviceNotice().setSettingsProblem (settingsProblem);
    mainWindow->setVisible (true);
    waker = std::make_unique<QueuedEventWaker> (*mainWindow);
}

void StandaloneApplication::shutdown()
{
    // The waker holds a reference to the window, and the window was given the settings pointer, so
    // this order must stay.
    waker = nullptr;
    mainWindow = nullptr;

    if (settings != nullptr)
        settings->saveIfNeeded();
}

void StandaloneApplication::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->getPluginHolder().savePluginState();

    // A modal dialog must close before the window can go; ask again once it has.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        // The application is looked up again when the delay ends, since it may be gone by then.
        // Each new attempt saves the state again.
        juce::Timer::callAfterDelay (100,
                                     []
                                     {
                                         if (auto* app = juce::JUCEApplicationBase::getInstance())
                                             app->systemRequestedQuit();
                                     });
    }
    else
    {
        quit();
    }
}

} // namespace Quorel::Standalone
