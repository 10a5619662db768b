/*
 * Scans the plug-in folders and rebuilds the cache and the ignore list from what it finds. For
 * each file, run either skips it, keeps its old descriptions or hands it to probe, which starts a
 * child process and reads the answer from a result file in options.folder. A file that yields no
 * description joins the ignore list, so later scans pass over it. Both lists grow in memory and
 * are written after the last file, so a scan cut short leaves the list files as they were. Probes
 * run one at a time, and the calling thread waits for each.
 */
#include "playback/hosting/PluginFolderScan.h"

#include "playback/hosting/PluginScanner.h"
#include "theory/content/SafeXmlReader.h"
#include "theory/content/Utf8Text.h"

#include <algorithm>
#include <cstring>

namespace pluginmanager
{

namespace
{
// A killed probe is waited for, so it leaves no zombie; the kill makes this quick.
constexpr int killWaitMs = 5000;

// The variable is split at colons without quoting, and empty parts are dropped: "/a::/b" adds /a
// and /b after the given paths.
juce::StringArray withEnvironmentPaths (juce::StringArray paths, const char* variable)
{
    paths.addTokens (juce::SystemStats::getEnvironmentVariable (variable, {}), ":", {});
    paths.removeEmptyStrings();
    return paths;
}

juce::String home() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName(); }

juce::FileSearchPath existingFolders (const juce::StringArray& paths)
{
    juce::FileSearchPath search;
    for (const auto& path : paths)
        if (juce::File::isAbsolutePath (path) && juce::File (path).isDirectory())
            search.add (juce::File (path));
    return search;
}

// The text goes to a temporary file that then replaces the target, so a process reading the target
// meets the old text or the new, not half of it.
bool writeAtomically (const juce::File& target, const juce::String& text)
{
    juce::TemporaryFile temporary (target);
    return temporary.getFile().replaceWithText (text, false, false, "\n")
           && temporary.overwriteTargetFileWithTemporary();
}
} // namespace

juce::StringArray PluginFolderScan::defaultVst3Paths()
{
    return withEnvironmentPaths ({home() + "/.vst3", "/usr/lib/vst3", "/usr/local/lib/vst3"}, "VST3_PATH");
}

juce::StringArray PluginFolderScan::defaultVstPaths()
{
    return withEnvironmentPaths ({home() + "/.vst", "/usr/lib/vst", "/usr/lib/lxvst"}, "VST_PATH");
}

PluginFolderScan::PluginFolderScan (Options optionsToUse) :
    options (std::move (optionsToUse)),
    logger (options.folder.getChildFile (PluginScanner::logFileName), {}, PluginScanner::logSizeLimit)
{
    formats.addDefaultFormats();
}

void PluginFolderScan::log (const juce::String& line) { logger.logMessage (line); }

// One bad line rejects the whole list: "/p/a.vst3" followed by "b.vst3" gives no entries and a
// problem. The byte limit is tested before any decoding. A list of exactly maxIgnoreEntries lines
// (10000) still passes, while 10001 fails.
juce::StringArray PluginFolderScan::parseIgnoreList (const void* data, size_t size, juce::String& problem)
{
    problem = {};

    // An empty file is what a scan without bad plug-ins leaves.
    if (size == 0)
        return {};

    if (size > (size_t) PluginScanner::maxListFileBytes)
    {
        problem = "too large";
        return {};
    }

    const auto* text = static_cast<const char*> (data);
    // The framework's own check lets overlong forms through, which then decode to other characters.
    if (std::memchr (text, 0, size) != nullptr || !Quorel::Core::Data::Utf8Text::isValid (text, size))
    {
        problem = "not text";
        return {};
    }

    juce::StringArray entries;
    entries.addLines (juce::String::fromUTF8 (text, (int) size));
    entries.removeEmptyStrings();
    for (const auto& entry : entries)
        if (!juce::File::isAbsolutePath (entry))
            problem = "a line is not a plug-in path";
    if (problem.isEmpty() && entries.size() > maxIgnoreEntries)
        problem = "too many lines";

    return problem.isEmpty() ? entries : juce::StringArray();
}

// A missing file is not damage: it gives an empty list with damaged false, and run then creates
// the file because it does not exist.
juce::StringArray PluginFolderScan::readIgnoreList (bool& damaged)
{
    damaged = false;
    const auto file = options.folder.getChildFile (PluginScanner::ignoreFileName);
    if (!file.existsAsFile())
        return {};

    juce::StringArray entries;
    juce::String problem;
    if (file.getSize() > PluginScanner::maxListFileBytes)
    {
        problem = "too large";
    }
    else
    {
        juce::MemoryBlock bytes;
        if (file.loadFileAsData (bytes))
            entries = parseIgnoreList (bytes.getData(), bytes.getSize(), problem);
        else
            problem = "not readable";
    }

    if (problem.isEmpty())
        return entries;
    damaged = true;
    log ("PluginScanner::scan() - ignored the bad plugins list (" + problem + "), writing it anew");
    return {};
}

// Success is judged by the result file, not by the exit code, which serves only the failure
// message. Each empty return sets failure, and run relies on that when it logs the file.
juce::Array<juce::PluginDescription> PluginFolderScan::probe (const juce::String& formatName, const juce::String& file,
                                                              juce::String& failure)
{
    const auto resultFile = options.folder.getChildFile (PluginScanner::probeResultFileName);
    // A result left by an earlier probe must go first, or a probe that crashes before writing
    // could seem to have answered.
    resultFile.deleteFile();

    juce::ChildProcess process;
    if (!process.start (juce::StringArray {options.probe.getFullPathName(), probeArgument, formatName, file,
                                           resultFile.getFullPathName()},
                        0))
    {
        failure = "the probe tool did not start";
        return {};
    }
    if (!process.waitForProcessToFinish (options.timeoutMs))
    {
        // With the default limit a hung plug-in costs at most about 30000 + 5000 ms before the
        // scan moves on.
        process.kill();
        process.waitForProcessToFinish (killWaitMs);
        failure = "hung past " + juce::String (options.timeoutMs) + " ms";
        return {};
    }

    juce::Array<juce::PluginDescription> found;
    auto read = Quorel::Core::Data::SafeXmlReader::readFile (resultFile);
    resultFile.deleteFile();
    auto root = read.root != nullptr && read.root->hasTagName (resultRootName) ? std::move (read.root) : nullptr;

    // Only what the probe says about the file it was given counts.
    if (root != nullptr && root->getStringAttribute ("file") == file)
        for (const auto* child : root->getChildIterator())
        {
            juce::PluginDescription description;
            if (description.loadFromXml (*child) && description.fileOrIdentifier == file
                && description.pluginFormatName == formatName && description.name.isNotEmpty())
                found.add (description);
        }

    if (found.isEmpty())
        failure = root == nullptr ? "crashed or failed (exit code " + juce::String (process.getExitCode()) + ")"
                                  : "described no plug-in";
    return found;
}

bool PluginFolderScan::isOwn (const juce::PluginDescription& description) const
{
    return options.ownManufacturer.isNotEmpty() && description.manufacturerName == options.ownManufacturer;
}

PluginFolderScan::Result PluginFolderScan::run()
{
    Result result;
    log ("PluginScanner::scan() - start");

    const auto cacheFile = options.folder.getChildFile (PluginScanner::cacheFileName);
    juce::Array<juce::PluginDescription> previous;
    juce::String problem;
    // For a valid cache without entries parseCache returns false and names no problem, so that
    // case is not logged.
    if (!PluginScanner::parseCache (cacheFile, previous, problem) && problem.isNotEmpty() && cacheFile.exists())
        log ("PluginScanner::scan() - ignored the cache (" + problem + "), rebuilding it");

    bool ignoreListDamaged = false;
    auto ignored = readIgnoreList (ignoreListDamaged);
    // Entries are only appended below, so comparing sizes at the end is enough to tell whether the
    // list changed.
    const auto ignoredBefore = ignored.size();
    juce::Array<juce::PluginDescription> list;

    for (auto* format : formats.getFormats())
    {
        const auto& paths = format->getName() == "VST3" ? options.vst3Paths : options.vstPaths;
        if (format->getName() != "VST3" && format->getName() != "VST")
            continue;

        for (const auto& file : format->searchPathsForPlugins (existingFolders (paths), true, false))
        {
            // Files passed over here are not counted, so result.ignored is the number of files
            // newly added to the list, not its length.
            if (ignored.contains (file) || options.ownFileNames.contains (juce::File (file).getFileName()))
                continue;

            bool kept = false;
            // One file can hold several plug-ins, so the loop runs on after a match: a file with
            // three valid old descriptions adds three to list but one to result.kept.
            for (const auto& description : previous)
                if (description.fileOrIdentifier == file && description.pluginFormatName == format->getName()
                    && !format->pluginNeedsRescanning (description) && !isOwn (description))
                {
                    list.add (description);
                    kept = true;
                }
            if (kept)
            {
                ++result.kept;
                continue;
            }

            juce::String failure;
            auto found = probe (format->getName(), file, failure);
            ++result.probed;
            // A renamed copy of this product is found by its maker; it is listed as ignored so that
            // it is not started again at every scan.
            if (!found.isEmpty()
                && std::all_of (found.begin(), found.end(), [this] (const auto& d) { return isOwn (d); }))
            {
                log ("PluginScanner::scan() - " + file + " is this product's own plug-in: left out");
                ignored.add (file);
                ++result.ignored;
                continue;
            }
            // A mixed file keeps only the other makers' plug-ins: of three descriptions with one
            // own, two are listed. A file with nothing but own plug-ins has already been dealt
            // with above, so found is empty below only when probe gave nothing, and failure is
            // then set.
            found.removeIf ([this] (const auto& d) { return isOwn (d); });
            if (found.isEmpty())
            {
                log ("PluginScanner::scan() - " + file + " " + failure + ": added to the bad plugins list");
                ignored.add (file);
                ++result.ignored;
            }
            else
            {
                list.addArray (found);
            }
        }
    }

    // The list holds only files met in this walk, so plug-ins whose files are gone drop out of the
    // cache. The root element takes ownership of each released child.
    juce::XmlElement root (PluginScanner::cacheRootName);
    for (const auto& description : list)
        root.addChildElement (description.createXml().release());
    const auto text = root.toString();
    // An unchanged list is not written again, so the instances watching it do not reload it.
    if (!cacheFile.existsAsFile() || cacheFile.getSize() > PluginScanner::maxListFileBytes
        || cacheFile.loadFileAsString() != text)
        writeAtomically (cacheFile, text);

    const auto ignoreFile = options.folder.getChildFile (PluginScanner::ignoreFileName);
    // Written when entries were added, the file is missing or its content was refused. An empty
    // list becomes an empty file, which parseIgnoreList reads as no entries.
    if (ignored.size() != ignoredBefore || !ignoreFile.existsAsFile() || ignoreListDamaged)
        writeAtomically (ignoreFile, ignored.joinIntoString ("\n") + (ignored.isEmpty() ? "" : "\n"));

    log ("PluginScanner::scan() - end: " + juce::String (list.size()) + " plug-ins, " + juce::String (result.probed)
         + " probed, " + juce::String (result.kept) + " unchanged, " + juce::String (result.ignored) + " bad");
    return result;
}

} // namespace pluginmanager
