/*
 * Keeps the list of known plug-ins in memory and builds running instances from it. Descriptions
 * come from the cache file through scanner, and watcher calls buildPluginList when that file
 * changes, so the result of a scan in another process reaches knownPlugins. Readers take listLock
 * and hand out copies. A rate or block size set later affects only instances built after it.
 */
#include "playback/hosting/PluginManager.h"

namespace pluginmanager
{

// The scanner member is declared before watcher, which needs its cache path. The watcher notes the
// file's time before the first load, so a rewrite in between is still noticed.
PluginManager::PluginManager (juce::AudioProcessor& hostProcessor, const juce::File& folder) :
    host (hostProcessor), scanner (folder), watcher (scanner.getCacheFile())
{
    formatManager.addDefaultFormats();
    watcher.onChange = [this] { buildPluginList(); };
    // Saved sessions name their hosted plug-ins by identifier, so the list must be there at once.
    buildPluginList();
    scanner.startScan();
}

PluginManager::~PluginManager() = default;

void PluginManager::buildPluginList()
{
    // The file is read before the lock is taken, so readers wait only for the swap. A failed load
    // swaps in an empty list.
    juce::Array<juce::PluginDescription> loaded;
    scanner.loadCache (loaded);
    const juce::ScopedWriteLock sl (listLock);
    knownPlugins.swapWith (loaded);
}

juce::Array<juce::PluginDescription> PluginManager::getKnownPlugins() const
{
    const juce::ScopedReadLock sl (listLock);
    return knownPlugins;
}

std::optional<juce::PluginDescription> PluginManager::getDescriptionForIdentifier (const juce::String& id) const
{
    const juce::ScopedReadLock sl (listLock);
    for (const auto& description : knownPlugins)
        if (description.matchesIdentifierString (id))
            return description;
    return std::nullopt;
}

std::unique_ptr<PluginInstance> PluginManager::buildPlugin (const juce::PluginDescription& wanted)
{
    const double rate = sampleRate.load();
    const int block = blockSize.load();
    if (block < 1 || rate <= 0.0)
        return {};

    std::optional<juce::PluginDescription> known;
    {
        const juce::ScopedReadLock sl (listLock);
        for (const auto& description : knownPlugins)
            if (description.uniqueId == wanted.uniqueId)
            {
                known = description;
                break;
            }
    }
    if (!known)
        return {};

    auto instance = std::make_unique<PluginInstance>();
    juce::String error;
    instance->plugin = formatManager.createPluginInstance (*known, rate, block, error);
    if (instance->plugin == nullptr)
        return {};

    auto& plugin = *instance->plugin;
    instance->hasBypassParameter = plugin.getBypassParameter() != nullptr;

    if (!wanted.isInstrument)
    {
        plugin.releaseResources();
        const auto hostLayout = host.getBusesLayout();
        // Only a known instrument built as an insert is offered the host's full layout. Anything
        // else, or a refusal, is asked to use one input and one output bus shaped like the host's
        // main output, such as stereo in and stereo out.
        if (!(known->isInstrument && plugin.setBusesLayout (hostLayout)))
        {
            const auto channels = host.getChannelLayoutOfBus (false, 0);
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (channels);
            layout.outputBuses.add (channels);
            plugin.setBusesLayout (layout);
        }
        largestInputs = juce::jmax (largestInputs, host.getTotalNumInputChannels(), plugin.getTotalNumInputChannels());
        largestOutputs =
            juce::jmax (largestOutputs, host.getTotalNumOutputChannels(), plugin.getTotalNumOutputChannels());
    }

    plugin.enableAllBuses();
    plugin.prepareToPlay (rate, block);
    // This counts the plug-in's channels, so it comes after the layout is set and the buses are
    // enabled.
    instance->prepareBuffers (block);
    return instance;
}

void PluginManager::setSampleRateAndBlockSize (double rate, int block)
{
    sampleRate.store ((float) rate);
    blockSize.store (block);
}

bool isFileWritable (const juce::File& file)
{
    if (file == juce::File())
        return false;
    if (file.existsAsFile())
        return file.hasWriteAccess();
    const auto parent = file.getParentDirectory();
    // A folder created here stays, even when the answer turns out false.
    if (!parent.isDirectory() && !parent.createDirectory())
        return false;
    return parent.hasWriteAccess();
}

} // namespace pluginmanager
