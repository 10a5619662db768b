#pragma once

#include "wrappers/standalone/QueuedEventWaker.h"
#include "wrappers/standalone/StandaloneWindow.h"

#include <memory>

namespace Quorel::Standalone
{

/** The standalone application: one main window on the user's settings file. */
class StandaloneApplication : public juce::JUCEApplication
{
public:
    static constexpr const char* version = "1.2.0";

    StandaloneApplication();

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override { return version; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

private:
    /** The user's settings file; none when it could not be made safe to read. */
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<StandaloneWindow> mainWindow;
    std::unique_ptr<QueuedEventWaker> waker;
};

} // namespace Quorel::Standalone
