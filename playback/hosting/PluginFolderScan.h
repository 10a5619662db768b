#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace pluginmanager
{

/** The probe program's scan: finds the VST3 and VST2 plug-in files in the plug-in folders, has each
    new or changed one described by the probe program in a process of its own, and writes the list
    files ("plugins64.cache", "plugins64.ignore", lines in "plugins64.log").

    A file that crashes its probe, hangs past the time-out or describes no plug-in goes into the
    ignore file and is not probed again; the scan carries on with the next. Entries of the old cache
    whose file is unchanged are kept without probing. A damaged cache or ignore file is ignored with a
    line in the log and written anew. The only program it starts is the probe, and only on files it
    found itself in the search folders.
*/
class PluginFolderScan
{
public:
    struct Options
    {
        juce::File folder;           ///< where the list files are
        juce::File probe;            ///< the probe program
        juce::StringArray vst3Paths; ///< folders searched for VST3 bundles
        juce::StringArray vstPaths;  ///< folders searched for VST2 libraries
        int timeoutMs = 30000;       ///< a probe still running after this is stopped
        /** Plug-ins of this maker are this product's own: they are never listed, so the product
            never offers to host itself. */
        juce::String ownManufacturer = ownManufacturerName;
        /** File names (without folder) of this product's own plug-ins, left out before any probe. */
        juce::StringArray ownFileNames {"Quorel Dizadada.vst3", "Quorel Dizadada Audio.vst3", "libQuorel Dizadada.so"};
    };

    struct Result
    {
        int probed = 0, kept = 0, ignored = 0;
    };

    /** The arguments that make the probe program describe one file into a result file. */
    static constexpr const char* probeArgument = "--probe";
    /** The result file's root; its "file" attribute names the file described. */
    static constexpr const char* resultRootName = "probeResult";
    static constexpr int maxIgnoreEntries = 10000;
    static constexpr const char* ownManufacturerName = "Quorel Music";

    /** ~/.vst3, /usr/lib/vst3, /usr/local/lib/vst3, then VST3_PATH. */
    static juce::StringArray defaultVst3Paths();
    /** ~/.vst, /usr/lib/vst, /usr/lib/lxvst, then VST_PATH. */
    static juce::StringArray defaultVstPaths();

    /** The entries of an ignore file's bytes: one absolute plug-in path a line, empty lines left
        out. Anything else (not UTF-8 text, a relative line, too many lines or bytes) gives no entries
        and names the problem; an empty file is an empty list.
    */
    static juce::StringArray parseIgnoreList (const void* data, size_t size, juce::String& problem);

    explicit PluginFolderScan (Options options);

    /** Runs the whole scan on the calling thread. */
    Result run();

private:
    void log (const juce::String& line);
    bool isOwn (const juce::PluginDescription& description) const;
    /** The ignore list; empty, with damaged set, when the file is not one. */
    juce::StringArray readIgnoreList (bool& damaged);
    /** Probes one file in a child process; the descriptions it gave, empty when it failed. */
    juce::Array<juce::PluginDescription> probe (const juce::String& formatName, const juce::String& file,
                                                juce::String& failure);

    Options options;
    juce::FileLogger logger;
    juce::AudioPluginFormatManager formats;
};

} // namespace pluginmanager
