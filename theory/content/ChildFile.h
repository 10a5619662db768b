#pragma once

#include <juce_core/juce_core.h>

namespace Quorel::Core::Data
{
/**
    Makes the file a name stands for inside a folder, for names that come from outside or from the user:
    chord-set, preset, export and capture names.

    The framework's getChildFile takes a name that starts with "~" as a path from the home folder and
    steps out of the folder for ".."; its createLegalFileName keeps both, and control characters. Here a
    name is made legal (the framework's rules, then control characters removed and white space trimmed)
    and refused when what is left starts with "~" or is only dots, so the file made is always a direct
    child of the folder.
*/
class ChildFile
{
public:
    /** The longest file name, in bytes of UTF-8, that the file systems take. */
    static constexpr int maxFileNameBytes = 255;

    /** The longest legal name, in bytes of UTF-8. The rest of maxFileNameBytes is room for what the
        writers add to it: an extension (the framework keeps one of up to 12 bytes when it shortens a
        name), a number ("(99)" or " 99") and the temporary file beside the target (the framework's
        "_temp" and 8 hex digits, or ".part" and a number). */
    static constexpr int maxNameBytes = 200;

    /** The name as one legal file name of at most maxNameBytes bytes (shortened before its extension,
        between characters), or an empty string when it is refused or nothing is left. */
    static juce::String legalName (const juce::String& name);

    /** The longest start of the text of at most maxBytes bytes of UTF-8, cut between characters. */
    static juce::String withinBytes (const juce::String& text, int maxBytes);

    /** folder/<legal name><extension>; the empty file when the name is refused or the folder is empty. */
    static juce::File of (const juce::File& folder, const juce::String& name, const juce::String& extension = {});

    /** The first of folder/<legal name><extension> and its variants numbered as the framework numbers
        them ("Name(2)", or "Name2" without brackets) that does not exist; the empty file when the name is
        refused or the folder is empty. */
    static juce::File nonexistent (const juce::File& folder, const juce::String& name, const juce::String& extension,
                                   bool putNumbersInBrackets);

private:
    static juce::File insideOrNone (const juce::File& folder, const juce::File& file);
};

} // namespace Quorel::Core::Data
