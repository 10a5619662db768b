#include "wrappers/standalone/StandaloneApplication.h"

#include "wrappers/standalone/StandaloneSettings.h"

namespace Quorel::Standalone
{

StandaloneApplication::StandaloneApplication()
{
    appProperties.setStorageParameters (StandaloneSettings::makeOptions (StandaloneSettings::getDefaultFolder()));
}

const juce::String StandaloneApplication::getApplicationName() { return StandaloneSettings::applicationName; }

void StandaloneApplication::initialise (const juce::String&)
{
    mainWindow = std::make_unique<StandaloneWindow> (
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        appProperties.getUserSettings());
    mainWindow->setVisible (true);
}

void StandaloneApplication::shutdown()
{
    mainWindow = nullptr;
    appProperties.saveIfNeeded();
}

void StandaloneApplication::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->getPluginHolder().savePluginState();

    // A modal dialog must close before the window can go; ask again once it has.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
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
