// Feeds arbitrary bytes to the preset manager as a ".q3p" file, as a user imports and loads one:
// the bytes are imported into the user presets, the copy is loaded, the restore it posts runs on
// the message thread, then a block is processed and the state is saved again. Nothing may crash,
// read out of bounds, allocate what the input only claims to hold or cast a value that does not fit.

#include "fuzz/FuzzedProcessor.h"
#include "processor/presets/PresetManager.h"

#include <cstddef>
#include <cstdint>

using Quorel::Plugin::PluginAudioProcessor;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& plugin = Quorel::Fuzzing::fuzzedProcessor();
    auto& presets = *plugin.getPresetManager();

    juce::MemoryInputStream source (data, size, false);
    juce::File imported;
    if (!presets.importPreset (source, "Fuzzed.q3p", 1, imported))
        return 0;

    presets.rescanAndUpdate();
    presets.loadPreset (presets.presetForFile (imported));

    // The restore and the catalogue notifications are posted to the message thread.
    juce::MidiBuffer midi;
    Quorel::Fuzzing::restoreAndProcess (plugin, midi);
    Quorel::Fuzzing::saveState (plugin);
    presets.loadAdjacentPreset (true);
    return 0;
}
