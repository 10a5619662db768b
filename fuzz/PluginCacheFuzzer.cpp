// Feeds arbitrary bytes to the reader of the plug-in cache, which other programs can write. It must
// never crash, hang or read out of bounds; whatever list it accepts must write and read back alike.

#include "playback/hosting/PluginScanner.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using pluginmanager::PluginScanner;

    juce::Array<juce::PluginDescription> list;
    juce::String problem;
    if (!PluginScanner::parseCache (data, size, list, problem))
    {
        if (!list.isEmpty())
            std::abort();
        return 0;
    }

    juce::XmlElement root (PluginScanner::cacheRootName);
    for (const auto& description : list)
        root.addChildElement (description.createXml().release());
    const auto text = root.toString();
    if (text.getNumBytesAsUTF8() > PluginScanner::maxListFileBytes)
        return 0;

    juce::Array<juce::PluginDescription> again;
    PluginScanner::parseCache (text.toRawUTF8(), text.getNumBytesAsUTF8(), again, problem);
    if (again.size() != list.size())
        std::abort();
    for (int i = 0; i < list.size(); ++i)
        if (!again[i].isDuplicateOf (list[i]) || again[i].name != list[i].name)
            std::abort();
    return 0;
}
