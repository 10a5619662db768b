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

    /** The largest settings file that is read. Nearly all of the file is the stored processor state,
        a third larger as text than the state itself: a session of 64 tracks of 64 clips of eight notes
        takes 25.6 MB (6.2 kB a clip). This is five times that, some 20,000 clips; reading holds about
        five copies of the file at once, so a file at the limit costs some 650 MB while it is read. */
    static constexpr size_t maxFileBytes = 128 * 1024 * 1024;

    /** The name a settings file that could not be read is kept under, beside the settings file. */
    static constexpr const char* keptAsideSuffix = " (unreadable)";

    /** The notices of a settings file that could not be read: moved aside (followed by the name it
        is kept under), or left where it is and not written. */
    static constexpr const char* keptAsideNotice = "Settings unreadable, kept as ";
    static constexpr const char* notSavedNotice = "Settings unreadable, not saved";

    /** The options of a settings file that lies in the given folder. */
    static juce::PropertiesFile::Options makeOptions (const juce::File& folder);

    /** Opens the settings file of the folder (its text made safe first, see makeSafe); nothing when
        a damaged file cannot be written back in its safe form. A file that is not a settings file
        this reader takes (too large, not XML, another root) is never written over: it is renamed
        beside the settings file (keptAsideSuffix) and the settings start empty, or, when it cannot
        be renamed, nothing is opened. notice, when given, gets a line for the user whenever the file
        could not be read. The framework's common settings are never opened: on Linux they would be
        the same file, read once more without these checks.
    */
    static std::unique_ptr<juce::PropertiesFile> open (const juce::File& folder, juce::String* notice = nullptr);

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
