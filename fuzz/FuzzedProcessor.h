// The one processor that the fuzzers of saved states feed, made on first use and never destroyed
// (see bringUpFramework).
#pragma once

#include "fuzz/FuzzEnvironment.h"
#include "processor/PluginAudioProcessor.h"

namespace Quorel::Fuzzing
{

inline Plugin::PluginAudioProcessor& fuzzedProcessor()
{
    static auto* instance = []
    {
        bringUpFramework();
        auto* made = new Plugin::PluginAudioProcessor (Plugin::Edition::midi());
        made->showAlert = [] (const juce::String&, const juce::String&) {};
        made->prepareToPlay (44100.0, 256);
        return made;
    }();
    return *instance;
}

/** Runs what the restore posted, then one block with the given MIDI. */
inline void restoreAndProcess (Plugin::PluginAudioProcessor& plugin, juce::MidiBuffer& midi)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    plugin.processBlock (buffer, midi);
}

inline void saveState (Plugin::PluginAudioProcessor& plugin)
{
    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);
}

} // namespace Quorel::Fuzzing
