#include "wrappers/standalone/StandaloneSettings.h"

#include "processor/preferences/DataFolders.h"
#include "theory/content/SafeXmlReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>

namespace Quorel::Standalone
{
namespace
{
using Quorel::Core::Data::SafeXmlReader;

constexpr const char* rootTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";

const auto singleLine = juce::XmlElement::TextFormat().singleLine().withoutHeader();

/** The value's XML, when it holds some that the safe reader takes. */
std::unique_ptr<juce::XmlElement> readValueXml (const juce::String& value)
{
    // Without a '<' the framework's parser gives up at the first character.
    if (!value.containsChar ('<'))
        return nullptr;
    return SafeXmlReader::readMemory (value.toRawUTF8(), value.getNumBytesAsUTF8()).root;
}

/** A stored value as the framework reads it (an XML child in its single-line form, or the
    attribute's text); nothing when it must not reach the framework's parser or decoder. */
std::optional<juce::String> checkedValue (const juce::String& name, const juce::XmlElement& entry)
{
    const auto* child = entry.getFirstChildElement();
    const auto value = child != nullptr ? child->toString (singleLine) : entry.getStringAttribute (valueAttribute);

    if (name == StandaloneSettings::filterStateKey)
        return StandaloneSettings::isWellFormedState (value) ? std::optional (value) : std::nullopt;

    if (value.containsChar ('<') && readValueXml (value) == nullptr)
        return std::nullopt;
    return value;
}

bool isSettingsTree (const juce::XmlElement* root) { return root != nullptr && root->hasTagName (rootTag); }

/** The settings of the tree as the framework writes them, keeping only the values that pass; an
    empty file's text for anything that is not a settings tree. */
juce::String safeTextOf (const juce::XmlElement* root)
{
    juce::XmlElement safe (rootTag);

    if (isSettingsTree (root))
    {
        juce::StringPairArray values (false);

        for (const auto* entry : root->getChildWithTagNameIterator (valueTag))
        {
            const auto name = entry->getStringAttribute (nameAttribute);

            if (name.isEmpty())
                continue;

            if (const auto value = checkedValue (name, *entry))
                values.set (name, *value);
            else
                values.remove (juce::StringRef (name));
        }

        for (const auto& key : values.getAllKeys())
        {
            auto* entry = safe.createNewChildElement (valueTag);
            entry->setAttribute (nameAttribute, key);

            // Stored as the framework stores it, so that a safe file is left as it is.
            const auto& value = values[key];
            if (auto xml = readValueXml (value))
                entry->addChildElement (xml.release());
            else
                entry->setAttribute (valueAttribute, value);
        }
    }

    return safe.toString();
}
} // namespace

juce::PropertiesFile::Options StandaloneSettings::makeOptions (const juce::File& folder)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = fileSuffix;
    options.osxLibrarySubFolder = "Application Support";
    // An absolute folder name is taken as it is on every platform.
    options.folderName = folder.getFullPathName();
    return options;
}

std::unique_ptr<juce::PropertiesFile> StandaloneSettings::open (const juce::File& folder, juce::String* notice)
{
    const auto options = makeOptions (folder);
    const auto file = options.getDefaultFile();

    if (file.exists())
    {
        juce::MemoryBlock bytes;
        const auto size = file.getSize();
        const bool tooLarge = size > (juce::int64) maxFileBytes;

        if (size > 0 && !tooLarge && !file.loadFileAsData (bytes))
        {
            if (notice != nullptr)
                *notice = notSavedNotice;
            return nullptr;
        }

        const auto read = tooLarge || bytes.isEmpty()
                              ? SafeXmlReader::Result()
                              : SafeXmlReader::readMemory (bytes.getData(), bytes.getSize(), maxFileBytes);

        // Nothing of a file that cannot be read is lost: it is moved aside, unchanged. An empty file
        // holds nothing to lose.
        if (tooLarge || (!bytes.isEmpty() && !isSettingsTree (read.root.get())))
        {
            const auto aside =
                file.getSiblingFile (file.getFileNameWithoutExtension() + keptAsideSuffix + file.getFileExtension())
                    .getNonexistentSibling (false);

            if (!file.moveFileTo (aside))
            {
                if (notice != nullptr)
                    *notice = notSavedNotice;
                return nullptr;
            }

            if (notice != nullptr)
                *notice = keptAsideNotice + aside.getFileName();
            return std::make_unique<juce::PropertiesFile> (file, options);
        }

        // Rewritten only when something had to go; a file that cannot be rewritten is not opened.
        const auto safe = safeTextOf (read.root.get());

        if (juce::MemoryBlock (safe.toRawUTF8(), safe.getNumBytesAsUTF8()) != bytes
            && !file.replaceWithText (safe, false, false, nullptr))
            return nullptr;
    }

    return std::make_unique<juce::PropertiesFile> (file, options);
}

juce::String StandaloneSettings::makeSafe (const void* data, size_t size)
{
    const auto read = size > 0 ? SafeXmlReader::readMemory (data, size, maxFileBytes) : SafeXmlReader::Result();
    return safeTextOf (read.root.get());
}

juce::File StandaloneSettings::getDefaultFolder()
{
    const auto root = juce::SystemStats::getEnvironmentVariable (DataFolders::rootVariable, {}).trim();
    const auto base = root.isNotEmpty()
                          ? juce::File::getCurrentWorkingDirectory().getChildFile (root).getChildFile ("AppData")
                          : juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    return base.getChildFile (applicationName);
}

bool StandaloneSettings::isWellFormedState (const juce::String& encoded)
{
    static constexpr const char* alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    static constexpr int maximumCountDigits = 10;

    const auto dot = encoded.indexOfChar ('.');
    if (dot <= 0 || dot > maximumCountDigits)
        return false;

    const auto count = encoded.substring (0, dot);
    if (!count.containsOnly ("0123456789"))
        return false;

    const auto numBytes = count.getLargeIntValue();
    if (numBytes <= 0 || numBytes > std::numeric_limits<int>::max())
        return false;

    // A stored session runs to millions of characters: each is looked up in a table.
    std::array<bool, 256> inAlphabet {};
    for (const auto* c = alphabet; *c != 0; ++c)
        inAlphabet[(unsigned char) *c] = true;

    const auto* text = encoded.toRawUTF8() + dot + 1;
    const auto length = (juce::int64) std::strlen (text);
    return length == (numBytes * 8 + 5) / 6
           && std::all_of (text, text + length, [&] (char c) { return inAlphabet[(unsigned char) c]; });
}

void StandaloneSettings::discardMalformedState (juce::PropertySet& settings)
{
    if (settings.containsKey (filterStateKey) && !isWellFormedState (settings.getValue (filterStateKey)))
        settings.removeValue (filterStateKey);
}

} // namespace Quorel::Standalone
