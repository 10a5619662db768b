// Feeds arbitrary bytes to the preset manager as a ".q3p" file, as a user imports and loads one:
// the bytes are imported into the user presets, the copy is loaded, the restore it posts runs on
// the message thread, then a block is processed and the state is saved again. Nothing may crash,
// read out of bounds, allocate what the input only claims to hold or cast a value that does not fit.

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
    auto& presets = *plugin.getPresetManager();

    juce::MemoryInputStream source (data, size, false);
    juce::File imported;
    if (!presets.importPreset (source, "Fuzzed.q3p", 1, imported))
        return 0;

    presets.rescanAndUpdate();
    presets.loadPreset (presets.presetForFile (imported));

    // The restore and the catalogue notifications are posted to the message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);

    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);
    presets.loadAdjacentPreset (true);
    return 0;
}
