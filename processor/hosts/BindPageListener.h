#pragma once

#include "processor/parameters/ParameterManager.h"

namespace Quorel::Plugin
{
class PluginAudioProcessor;

/** The page parameters the key binding follows, from whichever thread changes them. */
class BindPageListener : public Core::Parameters::ParameterManager::Listener
{
public:
    explicit BindPageListener (PluginAudioProcessor& owner) : processor (owner) {}
    void parameterChanged (const juce::String& id, float value) override;

private:
    PluginAudioProcessor& processor;
};

} // namespace Quorel::Plugin
