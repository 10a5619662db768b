#include "wrappers/standalone/StandaloneSettings.h"

#include "processor/preferences/DataFolders.h"

#include <limits>

namespace Quorel::Standalone
{

juce::PropertiesFile::Options StandaloneSettings::makeOptions (const juce::File& folder)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = fileSuffix;
    options.osxLibrarySubFolder = "Application Support";
    // An absolute folder name is taken as it is on every platform.
    options.folderName = folder.getFullPathName();
    return options;
}

juce::File StandaloneSettings::getDefaultFolder()
{
    const auto root = juce::SystemStats::getEnvironmentVariable (DataFolders::rootVariable, {}).trim();
    const auto base = root.isNotEmpty()
                          ? juce::File::getCurrentWorkingDirectory().getChildFile (root).getChildFile ("AppData")
                          : juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    return base.getChildFile (applicationName);
}

bool StandaloneSettings::isWellFormedState (const juce::String& encoded)
{
    static constexpr const char* alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    static constexpr int maximumCountDigits = 10;

    const auto dot = encoded.indexOfChar ('.');
    if (dot <= 0 || dot > maximumCountDigits)
        return false;

    const auto count = encoded.substring (0, dot);
    if (!count.containsOnly ("0123456789"))
        return false;

    const auto numBytes = count.getLargeIntValue();
    if (numBytes <= 0 || numBytes > std::numeric_limits<int>::max())
        return false;

    const auto characters = encoded.substring (dot + 1);
    return characters.length() == (numBytes * 8 + 5) / 6 && characters.containsOnly (alphabet);
}

void StandaloneSettings::discardMalformedState (juce::PropertySet& settings)
{
    if (settings.containsKey (filterStateKey) && !isWellFormedState (settings.getValue (filterStateKey)))
        settings.removeValue (filterStateKey);
}

} // namespace Quorel::Standalone
