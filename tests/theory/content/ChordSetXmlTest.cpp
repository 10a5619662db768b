/*
 * Follows a chord set through its XML form: validation, writing, conversion from the legacy
 * layout, and a round trip through a file. Intervals are relative to middle C in memory and stored
 * as MIDI numbers, so 0 becomes 60. Most inputs are literal text parsed by the same SafeXmlReader
 * that reads the files back, and makeSet supplies the in-memory sets for the writer. The file
 * tests work in uniquely named temporary folders that they delete at the end.
 */
#include "theory/content/ChordSetXml.h"

#include "theory/content/ChordSetFile.h"
#include "theory/content/SafeXmlReader.h"

#include <gtest/gtest.h>

namespace
{
using namespace Quorel::Core::Data;

// The reader's error text is dropped, so a null root is the one sign that the text could not be
// parsed.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    return Quorel::Core::Data::SafeXmlReader::readMemory (text.toRawUTF8(), text.getNumBytesAsUTF8()).root;
}

// One chord with one note is the least that passes validation, so a case that changes a single
// part fails because of that part.
juce::String chordSet (const juce::String& version, const juce::String& midi, const juce::String& tag = "CHORDSET")
{
    return "<" + tag + " version=\"" + version + "\" uuid=\"0b9e3c1a-5d2f-4a6b-8c7d-1e2f3a4b5c6d\">"
           + "<CHORD><NOTE MIDI=\"" + midi + "\"/></CHORD></" + tag + ">";
}

TEST (ChordSetXml, ValidationFollowsTheFormatToTheLetter)
{
    struct Case
    {
        const char* version;
        const char* midi;
        const char* tag;
        bool valid;
    };

    // Version is compared as text, so "2.0", "02" and " 2" all fail. A MIDI value may have white
    // space around it but has to be spelled as a plain number from 0 to 127, which rules out
    // "060", "+60" and "60.0". The tag's case does not matter.
    static constexpr Case cases[] {
        {"2", "60", "CHORDSET", true},   {"3", "60", "CHORDSET", true},    {"2", "60", "chordset", true},
        {"2", "11", "CHORDSET", true},   {"2", "0", "CHORDSET", true},     {"2", "127", "CHORDSET", true},
        {"2", " 60 ", "CHORDSET", true}, {"2.0", "60", "CHORDSET", false}, {"02", "60", "CHORDSET", false},
        {" 2", "60", "CHORDSET", false}, {"4", "60", "CHORDSET", false},   {"2", "060", "CHORDSET", false},
        {"2", "+60", "CHORDSET", false}, {"2", "60.0", "CHORDSET", false}, {"2", "128", "CHORDSET", false},
        {"2", "-1", "CHORDSET", false},  {"2", "", "CHORDSET", false},     {"2", "60", "Quorel", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.tag) + " v" + c.version + " MIDI " + c.midi);
        const auto root = parse (chordSet (c.version, c.midi, c.tag));
        EXPECT_EQ (isValidChordSetXml (root.get()), c.valid);
    }
}

// Each text lacks one required part. An empty uuid is as bad as a missing one, and a chord without
// notes or a note without a MIDI value fails the whole set.
TEST (ChordSetXml, ValidationNeedsUuidChordsAndNotes)
{
    EXPECT_FALSE (isValidChordSetXml (nullptr));
    EXPECT_FALSE (
        isValidChordSetXml (parse ("<CHORDSET version=\"2\"><CHORD><NOTE MIDI=\"60\"/></CHORD></CHORDSET>").get()));
    EXPECT_FALSE (isValidChordSetXml (
        parse ("<CHORDSET version=\"2\" uuid=\"\"><CHORD><NOTE MIDI=\"60\"/></CHORD></CHORDSET>").get()));
    EXPECT_FALSE (isValidChordSetXml (parse ("<CHORDSET version=\"2\" uuid=\"x\"/>").get()));
    EXPECT_FALSE (isValidChordSetXml (parse ("<CHORDSET version=\"2\" uuid=\"x\"><CHORD/></CHORDSET>").get()));
    EXPECT_FALSE (
        isValidChordSetXml (parse ("<CHORDSET version=\"2\" uuid=\"x\"><CHORD><NOTE/></CHORD></CHORDSET>").get()));

    // The uuid rule is not part of this check: repair on load takes care of it.
    EXPECT_TRUE (isValidChordSetXml (
        parse ("<CHORDSET version=\"2\" uuid=\"x\"><CHORD><NOTE MIDI=\"60\"/></CHORD></CHORDSET>").get()));
}

// In a version 4 uuid the third group starts with 4 and the fourth with 8, 9, a or b. The third id
// fails on its 3 and the fourth on its c. Dashes are required and white space is not trimmed, but
// either letter case will do.
TEST (ChordSetXml, UuidRuleAcceptsOnlyVersionFour)
{
    EXPECT_TRUE (isUuidV4 ("6a08de79-aa6c-457d-ba55-066d66442555"));
    EXPECT_TRUE (isUuidV4 ("6A08DE79-AA6C-457D-BA55-066D66442555"));
    EXPECT_FALSE (isUuidV4 ("6a08de79-aa6c-357d-ba55-066d66442555"));
    EXPECT_FALSE (isUuidV4 ("6a08de79-aa6c-457d-ca55-066d66442555"));
    EXPECT_FALSE (isUuidV4 ("6a08de79aa6c457dba55066d66442555"));
    EXPECT_FALSE (isUuidV4 (" 6a08de79-aa6c-457d-ba55-066d66442555"));
}

TEST (ChordSetXml, FileCheckRejectsUnreadableAndForeignFiles)
{
    const auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("xmlcheck-" + juce::Uuid().toString());
    ASSERT_TRUE (folder.createDirectory());

    // The three files separate the ways to fail: broken.xml does not parse, while foreign.xml
    // parses but has another root tag.
    const auto good = folder.getChildFile ("good.xml");
    const auto broken = folder.getChildFile ("broken.xml");
    const auto foreign = folder.getChildFile ("foreign.xml");
    good.replaceWithText (chordSet ("2", "60"));
    broken.replaceWithText ("<CHORDSET version=\"2\"");
    foreign.replaceWithText ("<PRESET/>");

    EXPECT_TRUE (isChordSetXml (good));
    EXPECT_FALSE (isChordSetXml (broken));
    EXPECT_FALSE (isChordSetXml (foreign));
    EXPECT_FALSE (isChordSetXml (folder.getChildFile ("missing.xml")));

    folder.deleteRecursively();
}

// The uuid is fixed so that the writer test can compare it, and is given without dashes although
// the XML holds it with them.
ChordSetPtr makeSet (const juce::String& name, const juce::String& fileName, std::vector<std::vector<int>> chords)
{
    std::vector<ChordSet::VoicingPtr> voicings;
    for (auto& intervals : chords)
        voicings.push_back (std::make_shared<Quorel::Core::MusicTheory::Voicing> (std::move (intervals), "user", 0, 0));

    return makeChordSet (name, std::move (voicings), "User", {}, juce::Uuid ("0b9e3c1a5d2f4a6b8c7d1e2f3a4b5c6d"), -1,
                         "User", "User", "User", fileName, {});
}

TEST (ChordSetXml, WriterKeepsNotesInRangeAndNamesOnlyWhenNeeded)
{
    // As MIDI numbers the first chord is 10, 60 and 130 and the second is 140. Validation would
    // accept 10, so the writer's range is narrower than the one allowed on reading.
    const auto xml = createChordSetXml (makeSet ("Ballads", "Ballads.xml", {{-50, 0, 70}, {80}, {0, 4, 7}}));
    ASSERT_NE (xml, nullptr);

    EXPECT_EQ (xml->getStringAttribute ("version"), "2");
    EXPECT_EQ (xml->getStringAttribute ("uuid"), "0b9e3c1a-5d2f-4a6b-8c7d-1e2f3a4b5c6d");
    // A name equal to the file name without its extension is left out, since it can be recovered
    // from the file. "Evening" in Ballads.xml differs, so it is written.
    EXPECT_FALSE (xml->hasAttribute ("name"));

    // -50 and 70 fall outside the writable range; a chord left empty is not written.
    ASSERT_EQ (xml->getNumChildElements(), 2);
    ASSERT_EQ (xml->getChildElement (0)->getNumChildElements(), 1);
    EXPECT_EQ (xml->getChildElement (0)->getChildElement (0)->getIntAttribute ("MIDI"), 60);
    EXPECT_EQ (xml->getChildElement (1)->getNumChildElements(), 3);
    EXPECT_TRUE (isValidChordSetXml (xml.get()));

    EXPECT_EQ (createChordSetXml (makeSet ("Evening", "Ballads.xml", {{0}}))->getStringAttribute ("name"), "Evening");
    EXPECT_EQ (createChordSetXml (nullptr), nullptr);
}

TEST (ChordSetXml, LegacyIntervalsConvertToNotesWithAFreshIdentity)
{
    const auto legacy = parse ("<CHORDSET name=\"Old\"><VOICINGS><INTERVALS note0=\"0\" note1=\"4\" note2=\"7\"/>"
                               "<INTERVALS note0=\"-12\" note1=\"x\"/></VOICINGS></CHORDSET>");
    ASSERT_TRUE (hasLegacyChordContent (*legacy));

    // The legacy name "Old" is not carried into the result, which leaves it to the caller to keep
    // it.
    const auto converted = convertLegacyChordSetXml (*legacy);
    EXPECT_EQ (converted->getStringAttribute ("version"), "2");
    EXPECT_TRUE (isUuidV4 (converted->getStringAttribute ("uuid")));
    EXPECT_FALSE (converted->hasAttribute ("name"));

    ASSERT_EQ (converted->getNumChildElements(), 2);
    const auto* first = converted->getChildElement (0);
    ASSERT_EQ (first->getNumChildElements(), 3);
    EXPECT_EQ (first->getChildElement (0)->getIntAttribute ("MIDI"), 60);
    EXPECT_EQ (first->getChildElement (1)->getIntAttribute ("MIDI"), 64);
    EXPECT_EQ (first->getChildElement (2)->getIntAttribute ("MIDI"), 67);
    // The value "x" is no number and reads as 0, so it becomes middle C; the note is not dropped.
    EXPECT_EQ (converted->getChildElement (1)->getChildElement (1)->getIntAttribute ("MIDI"), 60);

    // A version that is not known does not make a file legacy; it takes the old voicing content to
    // do that.
    EXPECT_FALSE (hasLegacyChordContent (*parse ("<CHORDSET version=\"7\" uuid=\"x\"><PROGRESSION/></CHORDSET>")));

    // Intervals at the ends of int: adding middle C overflowed.
    const auto extreme =
        parse ("<CHORDSET><VOICINGS><INTERVALS note0=\"2147483647\" note1=\"-2147483648\"/></VOICINGS></CHORDSET>");
    const auto extremeConverted = convertLegacyChordSetXml (*extreme);
    const auto* notes = extremeConverted->getChildElement (0);
    ASSERT_NE (notes, nullptr);
    // 2147483647 + 60 does not fit an int, so the sum needs a wider type. The value is kept
    // unclamped and compared as text, because reading it back as an int would lose it.
    EXPECT_EQ (notes->getChildElement (0)->getStringAttribute ("MIDI"), "2147483707");
    EXPECT_EQ (notes->getChildElement (1)->getStringAttribute ("MIDI"), "-2147483588");
}

TEST (ChordSetXml, WrittenFilesReadBackEqual)
{
    struct Case
    {
        const char* name; // UTF-8
        const char* fileName;
        std::vector<std::vector<int>> chords;
        const char* nameReadBack; // UTF-8; nullptr when no name is written
    };

    // The names cover multi-byte UTF-8, characters that XML has to escape, and line breaks and
    // tabs, which an XML parser may turn into spaces unless they are written as character
    // references. The intervals -48 and 67 become MIDI 12 and 127.
    const Case cases[] {
        {"Ballads", "Ballads.xml", {{0, 4, 7}}, nullptr},
        {"Soir d'\xc3\xa9t\xc3\xa9", "Soir.xml", {{0, 3, 7}, {-12, 5, 9}}, "Soir d'\xc3\xa9t\xc3\xa9"},
        {"\xe5\x92\x8c\xe9\x9f\xb3 \xf0\x9f\x8e\xb9",
         "Keys.xml",
         {{-48, 67}},
         "\xe5\x92\x8c\xe9\x9f\xb3 \xf0\x9f\x8e\xb9"},
        {"<Tom & \"Jerry\">", "TJ.xml", {{0}, {1}, {2}}, "<Tom & \"Jerry\">"},
        {"Two\nlines\tand a tab", "Lines.xml", {{0, 7}}, "Two\nlines\tand a tab"},
        // A control character pasted into a name cannot be written as XML: it is left out.
        {"Bell\x07 and escape\x1b", "Bell.xml", {{0, 4}}, "Bell and escape"},
    };

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("xmlroundtrip-" + juce::Uuid().toString());
    ASSERT_TRUE (folder.createDirectory());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto file = folder.getChildFile (c.fileName);
        const auto written = createChordSetXml (makeSet (juce::String::fromUTF8 (c.name), c.fileName, c.chords));
        ASSERT_TRUE (writeChordSetFile (*written, file));

        // Read through SafeXmlReader and not taken from memory, so the comparison covers the
        // encoding and escaping on disk.
        const auto [readBack, error] = SafeXmlReader::readFile (file);
        ASSERT_NE (readBack, nullptr) << error;
        EXPECT_TRUE (isValidChordSetXml (readBack.get()));
        EXPECT_EQ (readBack->hasAttribute ("name"), c.nameReadBack != nullptr);
        // fromUTF8 gives an empty string for a null pointer, which equals what getStringAttribute
        // returns when the attribute is missing.
        EXPECT_EQ (readBack->getStringAttribute ("name"), juce::String::fromUTF8 (c.nameReadBack));

        // The written element may still hold control characters that were left out of the file, so
        // its name is aligned with the one read back before the two trees are compared.
        written->setAttribute ("name", readBack->getStringAttribute ("name"));
        // The line above adds an empty name where there was none, and an extra attribute would
        // make the comparison fail.
        if (c.nameReadBack == nullptr)
            written->removeAttribute ("name");
        // The false makes the order of attributes count as well, so the trees have to match
        // exactly.
        EXPECT_TRUE (readBack->isEquivalentTo (written.get(), false)) << readBack->toString();
    }

    folder.deleteRecursively();
}

} // namespace
