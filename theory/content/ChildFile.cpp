/*
 * Turns a free-form name into a file directly inside a given folder, or into an empty file when
 * that cannot be done. Both file makers first pass the name through the same cleaning and
 * shortening, then build the path, then compare its parent with the folder. Nothing is written to
 * disk, and callers have to check for the empty result.
 */
#include "theory/content/ChildFile.h"

namespace Quorel::Core::Data
{

juce::String ChildFile::legalName (const juce::String& name)
{
    const auto framework = juce::File::createLegalFileName (name);
    juce::String legal;

    for (auto c = framework.getCharPointer(); !c.isEmpty();)
        if (const auto character = c.getAndAdvance(); character >= 0x20 && character != 0x7f)
            legal += juce::String::charToString (character);

    legal = legal.trim();

    if ((int) legal.getNumBytesAsUTF8() > maxNameBytes)
    {
        // The extension is kept as the framework keeps it when it shortens a name to its characters.
        constexpr int maxExtensionBytes = 12;
        // A dot in first place starts the name and not an extension, hence the test for more than
        // 0. A 210-byte name ending in ".json" keeps those 5 bytes and has its stem cut to 195.
        const auto dot = legal.lastIndexOfChar ('.');
        const auto extension = dot > 0 ? legal.substring (dot) : juce::String();
        const auto extensionBytes = (int) extension.getNumBytesAsUTF8();

        if (extension.isNotEmpty() && extensionBytes <= maxExtensionBytes)
            legal = withinBytes (legal.substring (0, dot), maxNameBytes - extensionBytes).trimEnd() + extension;
        else
            legal = withinBytes (legal, maxNameBytes).trimEnd();
    }

    // Tested last, because removing control characters or white space can bring a "~" to the
    // front.
    if (legal.startsWithChar ('~') || legal.containsOnly ("."))
        return {};

    return legal;
}

juce::String ChildFile::withinBytes (const juce::String& text, int maxBytes)
{
    const auto start = text.getCharPointer();
    auto end = start;

    for (int bytes = 0; !end.isEmpty();)
    {
        auto next = end;
        next.getAndAdvance();
        // The distance between the two pointers is the character's size in bytes. A two-byte
        // character with one byte left is dropped whole, never split.
        bytes += (int) (next.getAddress() - end.getAddress());

        if (bytes > maxBytes)
            break;

        end = next;
    }

    return juce::String (start, end);
}

juce::File ChildFile::of (const juce::File& folder, const juce::String& name, const juce::String& extension)
{
    const auto legal = legalName (name);

    if (folder == juce::File() || legal.isEmpty())
        return {};

    // The extension is added as given, after the name was cleaned. One with a path separator would
    // change the parent, and the result would then be the empty file.
    return insideOrNone (folder, folder.getChildFile (legal + extension));
}

juce::File ChildFile::nonexistent (const juce::File& folder, const juce::String& name, const juce::String& extension,
                                   bool putNumbersInBrackets)
{
    const auto legal = legalName (name);

    if (folder == juce::File() || legal.isEmpty())
        return {};

    return insideOrNone (folder, folder.getNonexistentChildFile (legal, extension, putNumbersInBrackets));
}

juce::File ChildFile::insideOrNone (const juce::File& folder, const juce::File& file)
{
    // The rules above already keep the file inside; this guards against a rule the framework adds.
    return file.getParentDirectory() == folder ? file : juce::File();
}

} // namespace Quorel::Core::Data
