// The plug-in probe program, "PluginProbe64.exe".
//   --scan FOLDER                    scans the plug-in folders into the list files in FOLDER
//   --probe FORMAT FILE RESULT       describes the plug-ins in FILE into RESULT (run by the scan,
//                                    one process per file, so a plug-in that crashes takes only it down)
#include "playback/hosting/PluginFolderScan.h"
#include "playback/hosting/PluginScanner.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

int describe (const juce::String& formatName, const juce::String& file, const juce::File& resultFile)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    juce::AudioPluginFormat* format = nullptr;
    for (auto* candidate : formats.getFormats())
        if (candidate->getName() == formatName)
            format = candidate;
    if (format == nullptr || !format->fileMightContainThisPluginType (file))
        return 2;

    juce::OwnedArray<juce::PluginDescription> found;
    format->findAllTypesForFile (found, file);

    juce::XmlElement root (pluginmanager::PluginFolderScan::resultRootName);
    root.setAttribute ("file", file);
    for (auto* description : found)
    {
        // Building the plug-in once shows that it loads, and gives its real buses.
        juce::String error;
        auto instance = formats.createPluginInstance (*description, 44100.0, 512, error);
        if (instance == nullptr)
            continue;
        instance->fillInPluginDescription (*description);
        instance.reset();
        description->lastFileModTime = juce::File (file).getLastModificationTime();
        description->lastInfoUpdateTime = juce::Time::getCurrentTime();
        root.addChildElement (description->createXml().release());
    }
    if (root.getNumChildElements() == 0)
        return 3;
    return root.writeTo (resultFile) ? 0 : 4;
}

/** Opens and locks the folder's scan lock file; -1 when another scan holds it. A scan removes the
    file when it ends, so a lock taken on a file that is no longer the one at the path is taken
    again on the new one. */
int lockScanFile (const juce::String& path)
{
    for (;;)
    {
        const int lock = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock < 0)
            return -1;
        if (::flock (lock, LOCK_EX | LOCK_NB) != 0)
        {
            ::close (lock);
            return -1;
        }

        struct stat held = {};
        struct stat named = {};
        if (::fstat (lock, &held) == 0 && ::stat (path.toRawUTF8(), &named) == 0 && held.st_dev == named.st_dev
            && held.st_ino == named.st_ino)
            return lock;
        ::close (lock);
    }
}

int scan (const juce::File& folder)
{
    // One scan at a time per folder: another instance's scan writes the same files. The lock is a
    // file beside them, so nothing is left in the temporary folder, and it goes when the scan ends;
    // the probes this scan starts do not inherit it (O_CLOEXEC), so a hung probe cannot keep it.
    const auto lockPath = folder.getChildFile (pluginmanager::PluginScanner::scanLockFileName).getFullPathName();
    const int scanLock = lockScanFile (lockPath);
    if (scanLock < 0)
        return 0;

    pluginmanager::PluginFolderScan::Options options;
    options.folder = folder;
    options.probe = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    options.vst3Paths = pluginmanager::PluginFolderScan::defaultVst3Paths();
    options.vstPaths = pluginmanager::PluginFolderScan::defaultVstPaths();
    pluginmanager::PluginFolderScan (options).run();

    // Removed while still held: a scan that opened it meanwhile finds it locked, or finds it gone.
    ::unlink (lockPath.toRawUTF8());
    ::close (scanLock);
    return 0;
}

} // namespace

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::StringArray args (argv + 1, argc - 1);

    if (args.size() == 2 && args[0] == pluginmanager::PluginScanner::scanArgument
        && juce::File::isAbsolutePath (args[1]))
        return scan (juce::File (args[1]));
    if (args.size() == 4 && args[0] == pluginmanager::PluginFolderScan::probeArgument
        && juce::File::isAbsolutePath (args[2]) && juce::File::isAbsolutePath (args[3]))
        return describe (args[1], args[2], juce::File (args[3]));

    std::fputs ("usage: PluginProbe64.exe --scan FOLDER | --probe FORMAT FILE RESULT\n", stderr);
    return 1;
}
