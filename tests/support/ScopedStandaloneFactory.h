#pragma once

#include <juce_events/juce_events.h>

namespace Quorel::Testing
{

/** Makes processors built while it lives take themselves for the standalone application, as the
    application entry does by installing its factory before the processor exists. */
struct ScopedStandaloneFactory
{
    ScopedStandaloneFactory() : previous (juce::JUCEApplicationBase::createInstance)
    {
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    }
    ~ScopedStandaloneFactory() { juce::JUCEApplicationBase::createInstance = previous; }

    juce::JUCEApplicationBase::CreateInstanceFunction previous;
};

} // namespace Quorel::Testing
