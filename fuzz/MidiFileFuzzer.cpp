// Analyses arbitrary bytes as a dropped MIDI file, through the processor's MIDI analyser with the
// analysis arrangement bound, as the editor does.

#include "fuzz/FuzzEnvironment.h"
#include "processor/PluginAudioProcessor.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static auto* processor = []
    {
        Quorel::Fuzzing::bringUpFramework();
        return new Quorel::Plugin::PluginAudioProcessor (Quorel::Plugin::Edition::midi());
    }();

    const auto file = Quorel::Fuzzing::writeTemporaryFile (data, size, ".mid");
    processor->getMidiAnalyser().analyseFile (file);

    // Chords found off the message thread are posted; deliver them so that they are used too.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    return 0;
}
