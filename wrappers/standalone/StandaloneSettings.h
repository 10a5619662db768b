#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace Quorel::Standalone
{

/** The standalone application's per-user settings file and the keys the shell writes to it.

    The file is the framework's properties file "Quorel Dizadada.settings" in the folder
    "Quorel Dizadada" of the user's application-data folder; QUOREL_DATA_ROOT, when set, moves it
    below that root, as it moves the product's other folders.
*/
class StandaloneSettings
{
public:
    static constexpr const char* applicationName = "Quorel Dizadada";
    static constexpr const char* fileSuffix = ".settings";

    static constexpr const char* filterStateKey = "filterState";
    static constexpr const char* windowXKey = "windowX";
    static constexpr const char* windowYKey = "windowY";

    /** The stored window position counts as absent while either coordinate holds this. */
    static constexpr int absentPosition = -100;

    /** The options of a settings file that lies in the given folder. */
    static juce::PropertiesFile::Options makeOptions (const juce::File& folder);

    /** Opens the settings file of the folder (its text made safe first, see makeSafe); nothing when
        a damaged file cannot be written back in its safe form. The framework's common settings are
        never opened: on Linux they would be the same file, read once more without these checks.
    */
    static std::unique_ptr<juce::PropertiesFile> open (const juce::File& folder);

    /** The settings file's bytes as the framework's properties file can read them safely: read
        through the safe XML reader, and written again as the framework writes it, keeping only the
        values that pass. A value holding XML must be XML the safe reader takes (the framework parses
        it with its own reader when it is read or saved); a stored processor state must be well formed.
        Bytes that are not a settings file give an empty one.
    */
    static juce::String makeSafe (const void* data, size_t size);

    /** The folder of the user's settings file. */
    static juce::File getDefaultFolder();

    /** True when the text is a complete encoding of a non-empty block as MemoryBlock writes it: a
        decimal byte count, a dot, and exactly the characters that many bytes encode to. The
        framework's decoder trusts the count, so a damaged count would make it allocate any size. */
    static bool isWellFormedState (const juce::String& encoded);

    /** Removes a stored processor state that is not well formed, so that it is never decoded. */
    static void discardMalformedState (juce::PropertySet& settings);
};

} // namespace Quorel::Standalone
