#include "theory/content/Utf8Text.h"

#include "processor/preferences/Preferences.h"
#include "sequencer/document/SerializedData.h"
#include "theory/content/SafeXmlReader.h"
#include "theory/content/UntrustedValueTree.h"
#include "ui/popups/about/ExternalOpener.h"
#include "ui/timeline/DragDescriptionTree.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace Quorel::Core::Data
{
namespace
{

std::string hex (const std::string& bytes)
{
    return juce::String::toHexString (bytes.data(), (int) bytes.size()).toStdString();
}

TEST (Utf8Text, CheckFollowsTheStandardAtEachBoundary)
{
    struct Case
    {
        const char* bytes;
        bool valid;
    };

    static constexpr Case cases[] {
        {"plain", true},
        {"\xc2\x80", true},              // U+0080, the first two-byte value
        {"\xdf\xbf", true},              // U+07FF
        {"\xe0\xa0\x80", true},          // U+0800, the first three-byte value
        {"\xed\x9f\xbf", true},          // U+D7FF, below the surrogates
        {"\xee\x80\x80", true},          // U+E000, above them
        {"\xef\xbf\xbf", true},          // U+FFFF
        {"\xf0\x90\x80\x80", true},      // U+10000, the first four-byte value
        {"\xf4\x8f\xbf\xbf", true},      // U+10FFFF, the last value
        {"\xc0\x80", false},             // overlong zero
        {"\xc1\xbf", false},             // overlong U+007F
        {"\xe0\x9f\xbf", false},         // overlong U+07FF
        {"\xf0\x8f\xbf\xbf", false},     // overlong U+FFFF
        {"\xed\xa0\x80", false},         // U+D800
        {"\xed\xbf\xbf", false},         // U+DFFF
        {"\xf4\x90\x80\x80", false},     // U+110000
        {"\xf5\x80\x80\x80", false},     // a lead byte past F4
        {"\xf8\x88\x80\x80\x80", false}, // a five-byte form
        {"\x80", false},                 // a continuation byte alone
        {"\xc3\x28", false},             // a lead byte followed by ASCII
        {"\xe2\x82", false},             // cut short
        {"\xf0\x9f\x8e\x28", false},     // the last byte of four is not a continuation
        {"a\xe2\x82\xac"
         "b\xc3",
         false}, // cut short after valid text
    };

    for (const auto& c : cases)
    {
        const std::string bytes (c.bytes);
        SCOPED_TRACE (hex (bytes));
        EXPECT_EQ (Utf8Text::isValid (bytes.data(), bytes.size()), c.valid);
    }
}

TEST (Utf8Text, MendingReplacesEachBrokenByteAndKeepsTheRest)
{
    struct Case
    {
        std::string bytes;
        std::string mended;
    };

    const Case cases[] {
        {"plain", "plain"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"https://quorel.example/\xe2", "https://quorel.example/?"}, // a lone lead byte at the end
        {"\xe2\x82", "??"},                                          // cut short
        {"\xc0\x80x", "??x"},                                        // overlong zero
        {"\xed\xa0\x80", "???"},                                     // a surrogate
        {"\x80\xbf", "??"},                                          // continuation bytes alone
        {"\xf0\x9f\x8e\x28", "???\x28"},                             // the sequence breaks at its last byte
        {"\xe2\x82\xac\xe2", "\xe2\x82\xac?"},                       // valid text, then a broken lead byte
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (hex (c.bytes));
        const auto mended = Utf8Text::mended (c.bytes);
        EXPECT_EQ (mended, c.mended);
        EXPECT_EQ (mended.size(), c.bytes.size());
        EXPECT_TRUE (Utf8Text::isValid (mended));

        const auto text = Utf8Text::toString (c.bytes);
        EXPECT_EQ (std::string (text.toRawUTF8()), c.mended);
    }
}

TEST (Utf8Text, TheFrameworksStringEndsAtTheFirstZeroByte)
{
    const std::string bytes ("ab\0\xe2", 4);
    EXPECT_EQ (Utf8Text::toString (bytes), "ab");
    EXPECT_TRUE (Utf8Text::toString (nullptr, 3).isEmpty());
}

/** The framework's binary form of a tree with one string property, written byte for byte so that the
    text can be anything. */
juce::MemoryBlock treeWithText (const char* type, const char* property, const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeString (type);
    out.writeCompressedInt (1);
    out.writeString (property);
    out.writeCompressedInt ((int) text.size() + 2);
    out.writeByte (5);
    out.write (text.data(), text.size());
    out.writeByte (0);
    out.writeCompressedInt (0);
    return out.getMemoryBlock();
}

// The preferences file of the fault: a link whose last byte is a lone lead byte.
const std::string broken = "https://quorel.example/tutorials\xe2";
const std::string mended = "https://quorel.example/tutorials?";

std::optional<juce::String> readValueTree()
{
    const auto bytes = treeWithText ("t", "p", broken);
    return UntrustedValueTree::read (bytes.getData(), bytes.getSize(), "test")["p"].toString();
}

std::optional<juce::String> readPreferencesLink()
{
    const auto file = juce::File::createTempFile (".pref");
    const auto bytes = treeWithText (Preferences::treeType, "about_link_video_tutorials", broken);
    EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    Preferences preferences (file, nullptr);
    const auto link = preferences.getValue ("about_link_video_tutorials", {}).toString();
    EXPECT_TRUE (UI::Utility::ExternalOpener::isOpenableWebAddress (link));
    file.deleteFile();
    return link;
}

std::optional<juce::String> readDragDescription()
{
    return UI::Utility::DragDescriptionTree::read (juce::var (treeWithText ("t", "p", broken)))["p"].toString();
}

std::optional<juce::String> readBinaryDocument()
{
    Sequencer::SerializedData document;
    document.set ("name", broken);
    const auto read = Sequencer::SerializedData::fromBinary (document.toBinary());
    return juce::String (read.get<std::string> ("name"));
}

/** A JSON document whose name's last letter is replaced by the raw text given. */
std::optional<juce::String> readJsonWithLastLetter (const std::string& replacement)
{
    Sequencer::SerializedData document;
    document.set ("name", std::string ("https://quorel.example/tutorialsQ"));
    auto text = document.toJSON();
    const auto at = text.find ("tutorialsQ") + 9;
    text = text.substr (0, at) + replacement + text.substr (at + 1);
    const auto read = Sequencer::SerializedData::fromJSON (text);
    if (!read.has_value())
        return std::nullopt;
    return juce::String (read->get<std::string> ("name"));
}

std::optional<juce::String> readJsonDocument() { return readJsonWithLastLetter ("\xe2"); }
std::optional<juce::String> readJsonWithLoneSurrogate() { return readJsonWithLastLetter ("\\udc00"); }

std::optional<juce::String> readXmlAttribute()
{
    const auto xml = "<a link=\"" + broken + "\"/>";
    const auto read = SafeXmlReader::readMemory (xml.data(), xml.size());
    if (read.root == nullptr)
        return std::nullopt;
    return read.root->getStringAttribute ("link");
}

TEST (Utf8Text, EveryReaderOfOutsideTextHandsOnOnlyWellFormedText)
{
    struct Reader
    {
        const char* label;
        /** The text the reader hands on, or nothing when it refuses the input. */
        std::optional<juce::String> (*read)();
        /** Nothing when the reader refuses the input. */
        std::optional<std::string> expected;
    };

    const Reader readers[] = {
        {"saved states and presets (value trees)", readValueTree, mended},
        {"the preferences file, read by the about pop-up's links", readPreferencesLink, mended},
        {"drag descriptions", readDragDescription, mended},
        {"documents in binary form (sessions)", readBinaryDocument, mended},
        {"documents as JSON (sessions, live-sync messages)", readJsonDocument, mended},
        {"an escaped lone surrogate in JSON", readJsonWithLoneSurrogate, "https://quorel.example/tutorials???"},
        {"chord sets, plug-in lists and settings (XML)", readXmlAttribute, std::nullopt},
    };

    for (const auto& reader : readers)
    {
        SCOPED_TRACE (reader.label);
        const auto text = reader.read();

        if (!reader.expected.has_value())
        {
            EXPECT_FALSE (text.has_value());
            continue;
        }

        ASSERT_TRUE (text.has_value());
        EXPECT_TRUE (Utf8Text::isValid (text->toRawUTF8(), text->getNumBytesAsUTF8()));
        EXPECT_EQ (text->toStdString(), *reader.expected);
    }
}

} // namespace
} // namespace Quorel::Core::Data
