#include "wrappers/standalone/StandaloneSettings.h"

#include "processor/preferences/DataFolders.h"
#include "theory/content/SafeXmlReader.h"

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

std::unique_ptr<juce::PropertiesFile> StandaloneSettings::open (const juce::File& folder)
{
    const auto options = makeOptions (folder);
    const auto file = options.getDefaultFile();

    if (file.exists())
    {
        juce::MemoryBlock bytes;
        const auto size = file.getSize();

        if (size > 0 && size <= (juce::int64) SafeXmlReader::maxBytes && !file.loadFileAsData (bytes))
            return nullptr;

        // Rewritten only when something had to go; a file that cannot be rewritten is not opened.
        const auto safe = makeSafe (bytes.getData(), bytes.getSize());

        if (juce::MemoryBlock (safe.toRawUTF8(), safe.getNumBytesAsUTF8()) != bytes
            && !file.replaceWithText (safe, false, false, nullptr))
            return nullptr;
    }

    return std::make_unique<juce::PropertiesFile> (file, options);
}

juce::String StandaloneSettings::makeSafe (const void* data, size_t size)
{
    juce::XmlElement safe (rootTag);
    const auto read = size > 0 ? SafeXmlReader::readMemory (data, size) : SafeXmlReader::Result();

    if (read.root != nullptr && read.root->hasTagName (rootTag))
    {
        juce::StringPairArray values (false);

        for (const auto* entry : read.root->getChildWithTagNameIterator (valueTag))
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

    const auto characters = encoded.substring (dot + 1);
    return characters.length() == (numBytes * 8 + 5) / 6 && characters.containsOnly (alphabet);
}

void StandaloneSettings::discardMalformedState (juce::PropertySet& settings)
{
    if (settings.containsKey (filterStateKey) && !isWellFormedState (settings.getValue (filterStateKey)))
        settings.removeValue (filterStateKey);
}

} // namespace Quorel::Standalone
