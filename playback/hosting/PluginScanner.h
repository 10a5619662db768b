#pragma once

#include "theory/content/SafeXmlReader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace pluginmanager
{

/** The plug-in list files in the product's shared application-data folder, and the start of a scan.

    The list of available plug-ins is the cache file "plugins64.cache", which the probe program
    writes: at start-up the scanner opens the log, makes sure the ignore file exists and starts the
    probe program's scan of the plug-in folders in its own process, without waiting for it. The scan
    runs detached from this process, so it may outlive the instance and leaves no child behind. All
    of it runs on the message thread. The files are shared with other programs, so what is read from
    them is checked and bounded; a damaged file is ignored with a line in the log.
*/
class PluginScanner
{
public:
    static constexpr const char* cacheFileName = "plugins64.cache";
    static constexpr const char* logFileName = "plugins64.log";
    static constexpr const char* ignoreFileName = "plugins64.ignore";
    static constexpr const char* customPathsFileName = "plugins64.custom";
    static constexpr const char* probeFileName = "PluginProbe64.exe";
    static constexpr const char* probeResultFileName = "probecon.con";
    /** Held by the probe program while it scans, so only one scan of the folder runs at a time. */
    static constexpr const char* scanLockFileName = "plugins64.scan.lock";
    static constexpr const char* cacheRootName = "cachedPlugins";
    static constexpr const char* scanArgument = "--scan";

    /** List files larger than this are not read: some 3000 plug-ins fit. */
    static constexpr juce::int64 maxListFileBytes = (juce::int64) Quorel::Core::Data::SafeXmlReader::maxBytes;
    static constexpr juce::int64 logSizeLimit = 131072;
    /** How long the start of a scan may take before it counts as failed. */
    static constexpr int launcherTimeoutMs = 5000;

    PluginScanner (juce::File folder, int searchType = 0);
    ~PluginScanner();

    /** Fills the list from the cache file; true when the file had a valid root with children.
        Children that are not descriptions of a VST3 or VST2 plug-in file are skipped. */
    bool loadCache (juce::Array<juce::PluginDescription>& list) const;

    /** Starts the probe program's scan of the plug-in folders when the program is there; returns at
        once. The probe program lets only one scan of a folder run at a time. True when a scan was
        started. */
    bool startScan();

    juce::File getFolder() const { return folder; }
    juce::File getCacheFile() const { return folder.getChildFile (cacheFileName); }
    juce::File getIgnoreFile() const { return folder.getChildFile (ignoreFileName); }
    juce::File getLogFile() const { return folder.getChildFile (logFileName); }
    juce::File getProbeFile() const { return folder.getChildFile (probeFileName); }

    /** Writes a line to the log and the debugger output. */
    void log (const juce::String& line) const;

    /** Reads a cache file; false with a reason when it is not one, false without a reason when it
        lists no plug-ins. The scan reads it the same way. */
    static bool parseCache (const juce::File& file, juce::Array<juce::PluginDescription>& list, juce::String& problem);
    static bool parseCache (const void* data, size_t size, juce::Array<juce::PluginDescription>& list,
                            juce::String& problem);

private:
    static bool parseCache (const Quorel::Core::Data::SafeXmlReader::Result& read,
                            juce::Array<juce::PluginDescription>& list, juce::String& problem);

    const juce::File folder;
    const int searchType;
    std::unique_ptr<juce::FileLogger> logger;

    JUCE_DECLARE_NON_COPYABLE (PluginScanner)
};

} // namespace pluginmanager
