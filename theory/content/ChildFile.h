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
    /** The name as one legal file name, or an empty string when it is refused or nothing is left. */
    static juce::String legalName (const juce::String& name);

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
