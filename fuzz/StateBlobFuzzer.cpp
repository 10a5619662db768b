// Feeds arbitrary bytes to the processor as a saved state, as a host restores one: the bytes follow
// the state header, the restore runs on the message thread, then a block is processed and the state
// is saved again. Nothing may crash, read out of bounds, allocate what the input only claims to hold
// or cast a value that does not fit.

#include "fuzz/FuzzEnvironment.h"
#include "processor/PluginAudioProcessor.h"

#include <cstddef>
#include <cstdint>

using Quorel::Plugin::PluginAudioProcessor;

namespace
{

PluginAudioProcessor& processor()
{
    static auto* instance = []
    {
        Quorel::Fuzzing::bringUpFramework();
        auto* made = new PluginAudioProcessor (Quorel::Plugin::Edition::midi());
        made->showAlert = [] (const juce::String&, const juce::String&) {};
        made->prepareToPlay (44100.0, 256);
        return made;
    }();
    return *instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& plugin = processor();

    juce::MemoryBlock blob (PluginAudioProcessor::stateHeader, PluginAudioProcessor::stateHeaderSize);
    blob.append (data, size);
    plugin.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

    // The restore is posted to the message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    plugin.processBlock (buffer, midi);
    plugin.getMidiAnalyser().timerCallback();

    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);
    return 0;
}
