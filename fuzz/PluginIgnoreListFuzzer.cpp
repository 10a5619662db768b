// Feeds arbitrary bytes to the reader of the plug-in ignore file, which the probe program writes
// and other programs can change. It must never crash or read out of bounds; a list it accepts holds
// only absolute paths and reads back alike from its own text.

#include "playback/hosting/PluginFolderScan.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using pluginmanager::PluginFolderScan;

    juce::String problem;
    const auto entries = PluginFolderScan::parseIgnoreList (data, size, problem);

    if (problem.isNotEmpty())
    {
        if (!entries.isEmpty())
            std::abort();
        return 0;
    }

    for (const auto& entry : entries)
        if (!juce::File::isAbsolutePath (entry))
            std::abort();

    const auto text = entries.joinIntoString ("\n");
    const auto again = PluginFolderScan::parseIgnoreList (text.toRawUTF8(), text.getNumBytesAsUTF8(), problem);
    if (problem.isNotEmpty() || again != entries)
        std::abort();
    return 0;
}
