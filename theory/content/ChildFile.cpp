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

    if (legal.startsWithChar ('~') || legal.containsOnly ("."))
        return {};

    return legal;
}

juce::File ChildFile::of (const juce::File& folder, const juce::String& name, const juce::String& extension)
{
    const auto legal = legalName (name);

    if (folder == juce::File() || legal.isEmpty())
        return {};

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
