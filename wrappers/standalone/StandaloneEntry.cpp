#include "wrappers/standalone/StandaloneApplication.h"

// The framework's standalone client calls this instead of creating its own application.
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new Quorel::Standalone::StandaloneApplication(); }
