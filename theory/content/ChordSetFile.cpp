#include "theory/content/ChordSetFile.h"

#include "theory/content/ChildFile.h"
#include "theory/content/ChordSetXml.h"

#include <algorithm>

namespace Quorel::Core::Data
{
namespace
{
bool isXmlCharacter (juce::juce_wchar c)
{
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
           || (c >= 0x10000 && c <= 0x10ffff);
}

juce::String withXmlCharactersOnly (const juce::String& text)
{
    juce::String result;

    for (auto c = text.getCharPointer(); !c.isEmpty();)
        if (const auto character = c.getAndAdvance(); isXmlCharacter (character))
            result += juce::String::charToString (character);

    return result;
}

// The writer escapes a control character as a character reference, which XML does not allow, so the file
// would not read back; such characters (typed or pasted into a name) are left out instead.
void removeNonXmlCharacters (juce::XmlElement& element)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
        element.setAttribute (juce::Identifier (element.getAttributeName (i)),
                              withXmlCharactersOnly (element.getAttributeValue (i)));

    for (auto* child : element.getChildIterator())
        removeNonXmlCharacters (*child);
}

void collectChordSetFiles (const juce::File& directory, std::vector<ChordSetFile>& files)
{
    for (const auto& entry : juce::RangedDirectoryIterator (directory, false, "*.xml", juce::File::findFiles))
    {
        const auto file = entry.getFile();

        if (!file.existsAsFile())
            continue;

        auto root = readChordSetXmlFile (file);

        if (root == nullptr)
            continue;

        if (root->hasTagName (ChordSetXmlNames::chordSet))
            files.push_back ({file, std::move (root)});
        else
            juce::Logger::writeToLog ("Skipped " + file.getFullPathName() + ": its root element is "
                                      + root->getTagName() + ", not " + ChordSetXmlNames::chordSet);
    }
}
} // namespace

bool ChordSetFile::convertToCurrentFormat()
{
    if (root == nullptr || !hasLegacyChordContent (*root))
        return false;

    auto converted = convertLegacyChordSetXml (*root);
    const auto directory = file.getParentDirectory();
    // The legacy name is file content: a name that could lead out of the directory is refused, and the
    // set is then rewritten where it is.
    const auto legacyName = ChildFile::legalName (root->getStringAttribute (ChordSetXmlNames::name));
    const auto target = legacyName.isEmpty() || legacyName == file.getFileNameWithoutExtension()
                            ? juce::File()
                            : ChildFile::nonexistent (directory, legacyName, ChordSetXmlNames::fileExtension, false);

    if (target == juce::File())
    {
        directory.createDirectory();
        writeChordSetFile (*converted, file);
    }
    else if (writeChordSetFile (*converted, target) && target.existsAsFile()
             && target.getParentDirectory() == directory)
    {
        // Only a file written beside it replaces the legacy file.
        file.deleteFile();
        file = target;
    }

    root = std::move (converted);
    return true;
}

std::vector<ChordSetFile> scanChordSetFolder (const juce::File& folder, bool includeOwnFiles)
{
    std::vector<ChordSetFile> files;

    if (folder == juce::File())
        return files;

    if (!folder.exists())
        folder.createDirectory();

    if (!folder.isDirectory())
        return files;

    if (includeOwnFiles)
        collectChordSetFiles (folder, files);

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findDirectories))
        collectChordSetFiles (entry.getFile(), files);

    std::stable_sort (files.begin(), files.end(),
                      [] (const ChordSetFile& a, const ChordSetFile& b)
                      { return a.file.getFullPathName().compareNatural (b.file.getFullPathName(), false) < 0; });

    return files;
}

std::pair<juce::String, int> parseNumberedFileName (const juce::String& name)
{
    const auto open = name.lastIndexOfChar ('(');

    if (name.endsWithChar (')') && open >= 0)
        return {name.substring (0, open), name.substring (open + 1, name.length() - 1).getIntValue()};

    return {name, 0};
}

bool compareDetectFiles (const juce::File& a, const juce::File& b)
{
    const auto [baseA, numberA] = parseNumberedFileName (a.getFileNameWithoutExtension());
    const auto [baseB, numberB] = parseNumberedFileName (b.getFileNameWithoutExtension());

    if (const auto order = baseA.compareNatural (baseB, false); order != 0)
        return order > 0;

    if (numberA != numberB)
        return numberA > numberB;

    return a.getFileName().compareNatural (b.getFileName(), false) > 0;
}

juce::File makeUniqueChordSetFile (const juce::File& file)
{
    auto name = ChildFile::legalName (file.getFileNameWithoutExtension());

    if (name.endsWithIgnoreCase (ChordSetXmlNames::fileExtension))
        name = name.dropLastCharacters (ChordSetXmlNames::fileExtension.length());

    return ChildFile::nonexistent (file.getParentDirectory(), name, ChordSetXmlNames::fileExtension, false);
}

bool renameChordSetFile (const juce::File& file, const juce::String& newName)
{
    if (!file.existsAsFile() || newName.trim().isEmpty())
        return false;

    auto root = readChordSetXmlFile (file);

    if (!isValidChordSetXml (root.get()))
        return false;

    // The new name is typed by the user: one that could lead out of the folder is refused.
    const auto directory = file.getParentDirectory();
    const auto named = ChildFile::of (directory, newName);
    const auto target = named == juce::File() ? juce::File() : makeUniqueChordSetFile (named);

    if (target == juce::File() || target.getParentDirectory() != directory)
        return false;

    root->setAttribute (ChordSetXmlNames::name, target.getFileNameWithoutExtension());

    if (target == file)
        return writeChordSetFile (*root, file);

    // The renamed set is written beside the old file, which goes only once it is there: a failure at
    // any step leaves the set as it was.
    if (!writeChordSetFile (*root, target))
        return false;

    if (!file.deleteFile())
    {
        target.deleteFile();
        return false;
    }

    return true;
}

bool deleteChordSetFilesInFolder (const juce::File& folder)
{
    if (!folder.isDirectory())
        return false;

    bool allDeleted = true;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.xml", juce::File::findFiles))
        allDeleted = entry.getFile().deleteFile() && allDeleted;

    return allDeleted;
}

bool writeChordSetFile (const juce::XmlElement& root, const juce::File& file)
{
    juce::XmlElement written (root);
    removeNonXmlCharacters (written);

    // The framework's own temporary file is named "<name>_temp<hex digits>.<extension>", longer than
    // the file system takes beside a long name. This one keeps only the start of the name, which also
    // leaves the suffix within the framework's 128 characters of a legal name.
    constexpr int maxStemBytes = 100;
    const auto suffix = "_temp" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt());
    const auto directory = file.getParentDirectory();
    const auto extension = file.getFileExtension();
    auto temporaryFile = ChildFile::nonexistent (
        directory, ChildFile::withinBytes (file.getFileNameWithoutExtension(), maxStemBytes) + suffix, extension,
        false);
    if (temporaryFile == juce::File())
        temporaryFile = ChildFile::nonexistent (directory, "file" + suffix, extension, false);

    if (file == juce::File() || temporaryFile == juce::File() || temporaryFile == file)
        return false;

    const juce::TemporaryFile temporary (file, temporaryFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (!out.openedOk())
            return false;

        written.writeTo (out);
        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

} // namespace Quorel::Core::Data
