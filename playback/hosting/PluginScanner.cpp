/*
 * Reads the plug-in cache into descriptions and launches the probe program's scan, which runs
 * apart from the host. The two sides meet through files in folder: startScan does not wait for the
 * scan itself, and its results arrive when loadCache next reads the cache file. The file and
 * memory forms of parseCache both end in the overload that takes a parsed XML result, which does
 * the checking.
 */
#include "playback/hosting/PluginScanner.h"

namespace pluginmanager
{

namespace
{
// A description names the plug-in file it came from; only these formats are hosted.
bool isHostableDescription (const juce::PluginDescription& description)
{
    return (description.pluginFormatName == "VST3" || description.pluginFormatName == "VST")
           && juce::File::isAbsolutePath (description.fileOrIdentifier) && description.name.isNotEmpty();
}
} // namespace

PluginScanner::PluginScanner (juce::File folderToUse, int searchTypeToUse) :
    folder (std::move (folderToUse)), searchType (searchTypeToUse)
{
    // Creating a folder that is already there also succeeds. On failure logger stays null, and log
    // then skips the file.
    if (folder.createDirectory())
        logger = std::make_unique<juce::FileLogger> (getLogFile(), "Quorel DizadadaPluginScanner", logSizeLimit);

    log ("Bad plugins path: " + getIgnoreFile().getFullPathName());
    log ("Cache path: " + getCacheFile().getFullPathName());
    log ("Search type: " + juce::String (searchType));
    log ("Custom search paths: " + folder.getChildFile (customPathsFileName).getFullPathName());
    log ("Trying to find probe tool at: " + getProbeFile().getFullPathName());

    // An empty ignore file is valid: the scan reads it as a list without entries.
    if (!getIgnoreFile().existsAsFile())
        getIgnoreFile().create();
}

PluginScanner::~PluginScanner() = default;

void PluginScanner::log (const juce::String& line) const
{
    if (logger != nullptr)
        logger->logMessage (line);
    DBG (line);
}

// A problem is written only on failure and never cleared, so pass in an empty string. False with
// problem still empty means a valid cache without entries.
bool PluginScanner::parseCache (const juce::File& file, juce::Array<juce::PluginDescription>& list,
                                juce::String& problem)
{
    list.clearQuick();
    if (!file.existsAsFile())
    {
        problem = "no cache file";
        return false;
    }
    return parseCache (Quorel::Core::Data::SafeXmlReader::readFile (file), list, problem);
}

bool PluginScanner::parseCache (const void* data, size_t size, juce::Array<juce::PluginDescription>& list,
                                juce::String& problem)
{
    list.clearQuick();
    return parseCache (Quorel::Core::Data::SafeXmlReader::readMemory (data, size), list, problem);
}

bool PluginScanner::parseCache (const Quorel::Core::Data::SafeXmlReader::Result& read,
                                juce::Array<juce::PluginDescription>& list, juce::String& problem)
{
    if (read.root == nullptr)
    {
        problem = "the cache file is not one: " + read.error;
        return false;
    }
    const auto& root = *read.root;
    if (!root.hasTagName (cacheRootName))
    {
        problem = "the cache file's root is \"" + root.getTagName() + "\", not \"" + cacheRootName + "\"";
        return false;
    }
    // A scan that found nothing writes an empty list: valid, but not a loaded cache.
    if (root.getNumChildElements() == 0)
        return false;

    // A child that is not a hostable description is skipped without failing the cache, so true can
    // come with an empty list.
    for (const auto* child : root.getChildIterator())
    {
        juce::PluginDescription description;
        if (description.loadFromXml (*child) && isHostableDescription (description))
            list.add (description);
    }
    return true;
}

bool PluginScanner::loadCache (juce::Array<juce::PluginDescription>& list) const
{
    juce::String problem;
    if (parseCache (getCacheFile(), list, problem))
        return true;
    if (problem.isNotEmpty() && getCacheFile().exists())
        log ("Ignored the plug-in cache: " + problem);
    return false;
}

bool PluginScanner::startScan()
{
    const auto probe = getProbeFile();
    if (!probe.existsAsFile())
        return false;

    // setsid --fork starts the scan in a process of its own and returns at once; the scan's parent
    // becomes the system's reaper, so a finished scan never stays behind as a zombie of the host.
    juce::ChildProcess launcher;
    // True means only that the launcher ended with code 0, not that the scan is done. Each
    // argument is its own array element, so a folder path with spaces stays whole.
    const bool started =
        launcher.start (
            juce::StringArray {"setsid", "--fork", probe.getFullPathName(), scanArgument, folder.getFullPathName()}, 0)
        && launcher.waitForProcessToFinish (launcherTimeoutMs) && launcher.getExitCode() == 0;
    if (!started)
    {
        // A launcher that outlasts its time limit is stopped and then waited for, so that it is
        // not left behind.
        launcher.kill();
        launcher.waitForProcessToFinish (launcherTimeoutMs);
        log ("Could not start the plug-in probe tool");
    }
    return started;
}

} // namespace pluginmanager
