#pragma once

#include "playback/hosting/FileWatcher.h"
#include "playback/hosting/PluginInstance.h"
#include "playback/hosting/PluginScanner.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <optional>

namespace pluginmanager
{

/** The processor's access to hosted plug-ins: the known list from the cache file, kept in step with
    it, and ready-to-run instances built from a description for the playback engines.

    Message thread, except setSampleRateAndBlockSize (prepareToPlay). The list is loaded once at
    construction and again whenever the cache file changes; a scan is started at construction.
*/
class PluginManager
{
public:
    /** host: the owning processor, whose bus layout inserts follow. folder: where the plug-in list
        files and the probe program are. */
    PluginManager (juce::AudioProcessor& host, const juce::File& folder);
    ~PluginManager();

    /** Reloads the known list from the cache file. */
    void buildPluginList();

    juce::Array<juce::PluginDescription> getKnownPlugins() const;

    /** The first known description the identifier matches; empty when none does. */
    std::optional<juce::PluginDescription> getDescriptionForIdentifier (const juce::String& id) const;

    /** Builds the first known plug-in with wanted's unique id, prepared at the stored rate and block
        size; empty when there is none or it does not load. */
    std::unique_ptr<PluginInstance> buildPlugin (const juce::PluginDescription& wanted);

    void setSampleRateAndBlockSize (double sampleRate, int blockSize);

    PluginScanner& getScanner() noexcept { return scanner; }
    FileWatcher& getWatcher() noexcept { return watcher; }
    juce::AudioPluginFormatManager& getFormatManager() noexcept { return formatManager; }

    int getLargestInputCount() const noexcept { return largestInputs; }
    int getLargestOutputCount() const noexcept { return largestOutputs; }

private:
    juce::AudioProcessor& host;
    juce::AudioPluginFormatManager formatManager;
    PluginScanner scanner;
    juce::Array<juce::PluginDescription> knownPlugins;
    juce::ReadWriteLock listLock;
    std::atomic<float> sampleRate {44100.0f};
    std::atomic<int> blockSize {4096};
    int largestInputs = 0, largestOutputs = 0;
    FileWatcher watcher;

    JUCE_DECLARE_NON_COPYABLE (PluginManager)
};

/** False for an empty path; for an existing file, whether it can be written; otherwise whether its
    folder (created when missing) can be written. */
bool isFileWritable (const juce::File& file);

} // namespace pluginmanager
