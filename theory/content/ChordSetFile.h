#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace Quorel::Core::Data
{
/** A scanned chord-set file: the file and its parsed root element, owned by the record. */
struct ChordSetFile
{
    juce::File file;
    std::unique_ptr<juce::XmlElement> root;

    /** Rewrites a legacy interval file in the current form, under the set's legacy name (made a legal file
        name, in the same directory; a numbered variant when that file exists), or in place when that name is
        refused (see ChildFile). The legacy file is deleted only once the new one is written beside it. The
        record then refers to the new file and document. A file without any legacy chord content is left untouched and
       false returned: it may be a later format this build cannot read, and must not be overwritten with an empty set.
     */
    bool convertToCurrentFormat();
};

/** The chord-set files of a folder (its own files when asked, and those of its direct sub-folders), sorted
    by full path in natural, case-insensitive order. Creates the folder when it is missing. */
std::vector<ChordSetFile> scanChordSetFolder (const juce::File& folder, bool includeOwnFiles);

/** A name "Take (3)" splits into "Take " and 3; any other name into itself and 0. */
std::pair<juce::String, int> parseNumberedFileName (const juce::String& fileNameWithoutExtension);

/** The order of Detect files: newest take first (greater base name, then greater number, then greater name). */
bool compareDetectFiles (const juce::File& a, const juce::File& b);

/** The first non-existing "<legal name>.xml" in the file's directory; the empty file when the name is refused
    (see ChildFile). */
juce::File makeUniqueChordSetFile (const juce::File& file);

/** Renames a valid chord-set file within its folder (its "name" attribute follows); false when anything fails
    or the name is refused (see ChildFile). */
bool renameChordSetFile (const juce::File& file, const juce::String& newName);

/** Deletes every "*.xml" file directly in a folder; false when it is not a directory or a deletion failed. */
bool deleteChordSetFilesInFolder (const juce::File& folder);

/** Writes a chord-set document with the framework's default format (UTF-8 declaration, CR LF), leaving out
    the characters that XML cannot hold (control characters other than tab and line ends). */
bool writeChordSetFile (const juce::XmlElement& root, const juce::File& file);

} // namespace Quorel::Core::Data
