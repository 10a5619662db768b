#pragma once

#include <juce_events/juce_events.h>

namespace Quorel::Plugin
{
class PluginAudioProcessor;

/** Tells the engine manager the keys-lock chord mute on the message thread. */
class ChordMuteUpdate : public juce::AsyncUpdater
{
public:
    explicit ChordMuteUpdate (PluginAudioProcessor& owner) : processor (owner) {}
    void handleAsyncUpdate() override;

private:
    PluginAudioProcessor& processor;
};

} // namespace Quorel::Plugin
