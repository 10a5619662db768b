#include "processor/preferences/DataFolders.h"

#include "playback/sync/SyncRegistry.h"

namespace Quorel
{

juce::File DataFolders::productFolderIn (const juce::File& base)
{
    return base.getChildFile (makerFolderName).getChildFile (productFolderName);
}

juce::File DataFolders::getBase (juce::File::SpecialLocationType userLocation,
                                 juce::File::SpecialLocationType commonLocation, const char* folderBelowRoot)
{
    // A variable holding only spaces counts as unset.
    const auto root = juce::SystemStats::getEnvironmentVariable (rootVariable, {}).trim();
    // A relative root is resolved against the working directory, an absolute one is used as it is:
    // "/tmp/q" gives "/tmp/q/AppData" for application data.
    if (root.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (root).getChildFile (folderBelowRoot);

#if JUCE_LINUX || JUCE_BSD
    juce::ignoreUnused (commonLocation);
    return juce::File::getSpecialLocation (userLocation);
#else
    juce::ignoreUnused (userLocation);
    return juce::File::getSpecialLocation (commonLocation);
#endif
}

juce::File DataFolders::getApplicationDataFolder()
{
    return productFolderIn (
        getBase (juce::File::userApplicationDataDirectory, juce::File::commonApplicationDataDirectory, "AppData"));
}

juce::File DataFolders::getDocumentsFolder()
{
    return productFolderIn (
        getBase (juce::File::userDocumentsDirectory, juce::File::commonDocumentsDirectory, "Documents"));
}

juce::File DataFolders::getPreferencesFile() { return getApplicationDataFolder().getChildFile (preferencesFileName); }

juce::File DataFolders::getSoundsFolder() { return getDocumentsFolder().getChildFile (soundsFolderName); }

juce::File DataFolders::getPresetsFolder() { return getDocumentsFolder().getChildFile (presetsFolderName); }

juce::File DataFolders::getUserChordSetsFolder() { return getDocumentsFolder().getChildFile (chordSetsFolderName); }

// Passes the user location twice, so the registry stays per user on every platform, and skips
// productFolderIn, so it lies directly in the base folder.
juce::File DataFolders::getLiveSyncRegistryFile()
{
    return getBase (juce::File::userApplicationDataDirectory, juce::File::userApplicationDataDirectory, "AppData")
        .getChildFile (Sync::SyncRegistry::fileName);
}

} // namespace Quorel
