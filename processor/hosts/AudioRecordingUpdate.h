#pragma once

#include <juce_events/juce_events.h>

namespace Quorel::Plugin
{
class DetectionSwitches;
class PluginAudioProcessor;

/** Hands "detect_rec" to the audio analyser on the message thread. */
class AudioRecordingUpdate : public juce::AsyncUpdater
{
public:
    AudioRecordingUpdate (PluginAudioProcessor& owner, const DetectionSwitches& detectionSwitches) :
        processor (owner), switches (detectionSwitches)
    {
    }
    void handleAsyncUpdate() override;

private:
    PluginAudioProcessor& processor;
    const DetectionSwitches& switches;
};

} // namespace Quorel::Plugin
