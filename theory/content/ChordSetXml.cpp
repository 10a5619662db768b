/*
 * Turns chord sets into XML documents and back-checks such documents. A file is parsed into a root
 * element or null, and the validity check takes either, so a failed read needs no separate test.
 * Two builders produce the same form of root: one from a set in memory, one from a legacy root,
 * for which the legacy content test should come first. In both, a note held as an interval is
 * stored as that interval plus 60. The functions share no state beyond the name constants.
 */
#include "theory/content/ChordSetXml.h"

#include "theory/content/SafeXmlReader.h"

#include "theory/core/Chord.h"
#include "theory/core/TableUuid.h"

#include <regex>

namespace Quorel::Core::Data
{
namespace
{
// Converts the text to an int and back and compares, so only the canonical spelling passes. "-0"
// becomes 0 and then "0", which differs; a digit string too long for an int cannot come back
// unchanged either. Outer whitespace is trimmed first, so " 60 " passes.
bool isPlainMidiNumber (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || !trimmed.containsOnly ("0123456789-"))
        return false;

    const auto value = trimmed.getIntValue();
    return juce::String (value) == trimmed && value >= 0 && value <= 127;
}
} // namespace

bool isUuidV4 (const juce::String& text)
{
    // Static, so the pattern is compiled once, on the first call.
    static const std::regex pattern ("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$",
                                     std::regex::icase);
    return std::regex_match (text.toStdString(), pattern);
}

// Compares the exact text: "2.0" or " 2" is not current.
bool isCurrentChordSetVersion (const juce::String& version) { return version == "2" || version == "3"; }

bool isValidChordSetXml (const juce::XmlElement* root)
{
    if (root == nullptr || !root->hasTagName (ChordSetXmlNames::chordSet))
        return false;

    if (!root->hasAttribute (ChordSetXmlNames::version) || !root->hasAttribute (ChordSetXmlNames::uuid))
        return false;

    if (!isCurrentChordSetVersion (root->getStringAttribute (ChordSetXmlNames::version))
        || root->getStringAttribute (ChordSetXmlNames::uuid).isEmpty())
        return false;

    int numChords = 0;

    // Children with other tags are passed over, here and among the notes, so extra elements do not
    // make a document invalid.
    for (auto* chord : root->getChildWithTagNameIterator (ChordSetXmlNames::chord))
    {
        ++numChords;
        int numNotes = 0;

        for (auto* note : chord->getChildWithTagNameIterator (ChordSetXmlNames::note))
        {
            ++numNotes;

            if (!note->hasAttribute (ChordSetXmlNames::midi)
                || !isPlainMidiNumber (note->getStringAttribute (ChordSetXmlNames::midi)))
                return false;
        }

        if (numNotes == 0)
            return false;
    }

    return numChords > 0;
}

std::unique_ptr<juce::XmlElement> readChordSetXmlFile (const juce::File& file)
{
    auto result = SafeXmlReader::readFile (file);

    if (result.root == nullptr)
        juce::Logger::writeToLog ("Skipped chord-set file " + file.getFullPathName() + ": " + result.error);

    // The root is a member of a local, which a return statement does not move by itself, and a
    // unique_ptr cannot be copied.
    return std::move (result.root);
}

bool isChordSetXml (const juce::File& file)
{
    if (!file.existsAsFile())
        return false;

    const auto root = readChordSetXmlFile (file);
    return isValidChordSetXml (root.get());
}

std::unique_ptr<juce::XmlElement> createChordSetXml (const ConstChordSetPtr& set)
{
    if (set == nullptr)
        return {};

    auto root = std::make_unique<juce::XmlElement> (ChordSetXmlNames::chordSet);
    root->setAttribute (ChordSetXmlNames::version, ChordSetXmlNames::writtenVersion);
    root->setAttribute (ChordSetXmlNames::uuid, formatChordSetUuid (set->uuid));

    // With fileName "Jazz.xml", the name "Jazz" is not written but "Jazz II" is. The unchecked
    // File factory also accepts a fileName that is not an absolute path.
    if (set->name.isNotEmpty()
        && set->name != juce::File::createFileWithoutCheckingPath (set->fileName).getFileNameWithoutExtension())
        root->setAttribute (ChordSetXmlNames::name, set->name);

    for (const auto& voicing : set->voicings)
    {
        if (voicing == nullptr || voicing->intervals.empty())
            continue;

        auto chord = std::make_unique<juce::XmlElement> (ChordSetXmlNames::chord);

        // Interval -48 is written as 12 and 67 as 127. Notes outside these limits are dropped one
        // by one, and the rest of the chord stays.
        for (const auto interval : voicing->intervals)
            if (interval >= -48 && interval <= 67)
                chord->createNewChildElement (ChordSetXmlNames::note)
                    ->setAttribute (ChordSetXmlNames::midi, interval + 60);

        // A chord without notes would make isValidChordSetXml refuse the whole document. The root
        // takes ownership on release; a chord that is not added is freed here.
        if (chord->getNumChildElements() > 0)
            root->addChildElement (chord.release());
    }

    return root;
}

bool hasLegacyChordContent (const juce::XmlElement& legacyRoot)
{
    // An INTERVALS element counts even when it is empty, but only directly under a VOICINGS child
    // of the root.
    for (auto* voicings : legacyRoot.getChildWithTagNameIterator (ChordSetXmlNames::voicings))
        if (voicings->getChildByName (ChordSetXmlNames::intervals) != nullptr)
            return true;

    return false;
}

std::unique_ptr<juce::XmlElement> convertLegacyChordSetXml (const juce::XmlElement& legacyRoot)
{
    auto root = std::make_unique<juce::XmlElement> (ChordSetXmlNames::chordSet);
    root->setAttribute (ChordSetXmlNames::version, ChordSetXmlNames::writtenVersion);
    // A default-constructed juce::Uuid is random, so converting the same root twice gives two
    // identities.
    root->setAttribute (ChordSetXmlNames::uuid, formatChordSetUuid (juce::Uuid()));

    for (auto* voicings : legacyRoot.getChildWithTagNameIterator (ChordSetXmlNames::voicings))
    {
        for (auto* intervals : voicings->getChildWithTagNameIterator (ChordSetXmlNames::intervals))
        {
            // Each INTERVALS element becomes one chord, with no range filter as in
            // createChordSetXml: interval 100 is written as 160, which isValidChordSetXml does not
            // accept.
            auto* chord = root->createNewChildElement (ChordSetXmlNames::chord);

            // A legacy interval can be any int; in 64 bits, adding middle C cannot overflow.
            for (const auto interval : MusicTheory::readIntervalsElement (*intervals))
                chord->createNewChildElement (ChordSetXmlNames::note)
                    ->setAttribute (ChordSetXmlNames::midi, juce::String ((juce::int64) interval + 60));
        }
    }

    return root;
}

juce::Uuid readChordSetUuid (const juce::String& text) { return MusicTheory::parseTableUuid (text); }

juce::String formatChordSetUuid (const juce::Uuid& uuid) { return uuid.toDashedString().toLowerCase(); }

} // namespace Quorel::Core::Data
