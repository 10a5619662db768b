#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace Quorel::Core::Data
{
class DataLibrary;
}

namespace Quorel::Core::Sequencer
{
class Arrangement;
}

namespace Quorel::Plugin
{

/** Chord-set files the user saves from a track and imports into the user chord-set folder.

    Every file is written through a temporary sibling that replaces the target only once complete.
    Imports copy only files that pass the chord-set check. Message thread.
*/
class ChordSetFiles
{
public:
    /** The user chord-set folder; an empty path stands for none. */
    explicit ChordSetFiles (juce::File userChordSetFolder);

    /** Whether a chord-set file can be written there: a non-empty path, not a folder, whose
        existing file is writable and whose folder exists (or can be created) and takes a new file,
        since the file is written beside itself first (a hidden file is created there and removed). */
    static bool canWriteTo (const juce::File& file);

    /** Writes the chords of the clips (all clips of the master track, by start, when the list is
        empty) as a chord set named after the file, then reloads the library's user sets. Clips
        without a chord are left out. False when the file cannot be written. */
    bool save (Core::Data::DataLibrary& library, const juce::File& file,
               const Core::Sequencer::Arrangement* arrangement, std::vector<unsigned int> clipUids) const;

    /** Copies one ".xml" chord-set file into the user folder or into its sub-folder (a full path
        is used as it is), replacing a file of the same name. A file whose name could lead out of
        the folder (see Core::Data::ChildFile) is not copied. */
    bool importFile (const juce::File& file, const juce::String& subFolder) const;

    /** Copies every chord-set file of a folder, of all levels, into the user folder's sub-folder
        of the folder's name, in path order (of two files of one name the later path wins).
        Symbolic links are not followed, nothing inside that sub-folder is copied again, and no
        folder or file whose name could lead out of its folder is made. True when at least one file
        was copied. */
    bool importFolder (const juce::File& folder) const;

private:
    const juce::File userFolder;
};

} // namespace Quorel::Plugin
