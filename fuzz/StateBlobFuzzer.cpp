// Feeds arbitrary bytes to the processor as a saved state, as a host restores one: the bytes follow
// the state header, the restore runs on the message thread, then a block is processed and the state
// is saved again. Nothing may crash, read out of bounds, allocate what the input only claims to hold
// or cast a value that does not fit.

#include "fuzz/FuzzedProcessor.h"

#include <cstddef>
#include <cstdint>

using Quorel::Plugin::PluginAudioProcessor;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& plugin = Quorel::Fuzzing::fuzzedProcessor();

    juce::MemoryBlock blob (PluginAudioProcessor::stateHeader, PluginAudioProcessor::stateHeaderSize);
    blob.append (data, size);
    plugin.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

    // The restore is posted to the message thread; a played note reaches the analyser.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    Quorel::Fuzzing::restoreAndProcess (plugin, midi);
    plugin.getMidiAnalyser().timerCallback();
    Quorel::Fuzzing::saveState (plugin);
    return 0;
}
