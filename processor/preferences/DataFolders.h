#pragma once

#include <juce_core/juce_core.h>

namespace Quorel
{

/** The folders the product keeps its files in.

    The product's files live in the folder "Quorel Dizadada" of a folder "Quorel Music", once in
    an application-data folder (the shared preferences) and once in a documents folder (sounds,
    presets, chord sets). On Linux the framework's common folders are not writable by users, so
    the user's own application-data and documents folders stand in for them. The environment
    variable QUOREL_DATA_ROOT, when set, relocates both below one folder ("AppData" and
    "Documents"), which is how tests keep away from the real home. Nothing here creates folders.
*/
class DataFolders
{
public:
    static constexpr const char* rootVariable = "QUOREL_DATA_ROOT";
    static constexpr const char* makerFolderName = "Quorel Music";
    static constexpr const char* productFolderName = "Quorel Dizadada";
    static constexpr const char* preferencesFileName = "settings.pref";
    static constexpr const char* soundsFolderName = "Sounds";
    static constexpr const char* presetsFolderName = "Presets";
    static constexpr const char* chordSetsFolderName = "Chord Sets";

    /** The product's application-data folder, shared by all instances. */
    static juce::File getApplicationDataFolder();

    /** The product's documents folder. */
    static juce::File getDocumentsFolder();

    /** "settings.pref" in the application-data folder. */
    static juce::File getPreferencesFile();

    /** The sampler's sound files, in the documents folder. */
    static juce::File getSoundsFolder();

    /** The root of the user presets, in the documents folder; presets lie in its sub-folders. */
    static juce::File getPresetsFolder();

    /** The user's own chord-set files, in the documents folder. */
    static juce::File getUserChordSetsFolder();

    /** The live-sync registry the user's instances share, in the user's own application-data
        folder (relocated with the other folders by QUOREL_DATA_ROOT). */
    static juce::File getLiveSyncRegistryFile();

private:
    static juce::File productFolderIn (const juce::File& base);
    static juce::File getBase (juce::File::SpecialLocationType userLocation,
                               juce::File::SpecialLocationType commonLocation, const char* folderBelowRoot);
};

} // namespace Quorel
