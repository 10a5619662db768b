#pragma once

#include <juce_events/juce_events.h>

namespace Quorel::Plugin
{
class BrowseTrackManagers;
class PluginAudioProcessor;

/** Re-times the Browse tracks and the Create sections on the message thread after the chord
    length changed. */
class ChordLengthUpdate : public juce::AsyncUpdater
{
public:
    ChordLengthUpdate (PluginAudioProcessor& owner, BrowseTrackManagers& tracks) :
        processor (owner), browseTracks (tracks)
    {
    }
    void handleAsyncUpdate() override;

private:
    PluginAudioProcessor& processor;
    BrowseTrackManagers& browseTracks;
};

} // namespace Quorel::Plugin
