/*
 * Compares SafeXmlReader with the JUCE parser on ordinary documents and checks where it must
 * differ: input that JUCE cannot handle, malformed or oversized input, and the exact limits. Small
 * helpers generate documents of a chosen depth, attribute count or name count, and read() passes
 * them on from memory. A success gives a root and an empty error; a refusal gives a null root and
 * an error text. The last test goes through readFile instead.
 */
#include "theory/content/SafeXmlReader.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using Quorel::Core::Data::SafeXmlReader;

// Passes the length along, so a zero byte inside the input does not end it early.
SafeXmlReader::Result read (const std::string& bytes) { return SafeXmlReader::readMemory (bytes.data(), bytes.size()); }

std::string repeat (const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// nested (2) gives "<a><a></a></a>", so the argument is the number of open elements at the deepest
// point.
std::string nested (int depth) { return repeat ("<a>", depth) + repeat ("</a>", depth); }

// The attributes are called n0, n1 and so on. Being distinct, they can be refused for their number
// but not as repeats.
std::string withAttributes (int count)
{
    std::string element = "<a";
    for (int i = 0; i < count; ++i)
        element += " n" + std::to_string (i) + "=\"\"";
    return element + "/>";
}

// The root counts as one of the names: withDistinctNames (3) gives "<n0><n1/><n2/></n0>". The
// siblings stay at one level, so the depth limit plays no part.
std::string withDistinctNames (int count)
{
    std::string document = "<n0>";
    for (int i = 1; i < count; ++i)
        document += "<n" + std::to_string (i) + "/>";
    return document + "</n0>";
}

TEST (SafeXmlReader, BuildsTheSameTreeAsTheFrameworkParser)
{
    static constexpr const char* documents[] {
        "<CHORDSET version=\"2\" uuid=\"x\"><CHORD><NOTE MIDI=\"60\"/><NOTE MIDI=\"64\"/></CHORD></CHORDSET>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<CHORDSET version=\"2\">\r\n  <CHORD>\r\n"
        "    <NOTE MIDI=\"60\"/>\r\n  </CHORD>\r\n</CHORDSET>\r\n",
        "<?xml version=\"1.0\"?><!-- before --><a><!-- inside --><b x='1' y=\"&quot;2&quot;\"/></a>",
        "<a>hello <b/> world</a>",
        "<a>&lt;&gt;&amp;&quot;&apos;&#x263A;&#233;</a>",
        "<a><![CDATA[<raw> & ]]></a>",
        "<a name=\"line&#10;break&#9;tab\"/>",
        "<a name=\"\xe5\x92\x8c\xe9\x9f\xb3 \xf0\x9f\x8e\xb9\">\xc3\x87"
        "a</a>",
        "<a:b xmlns:a=\"urn:x\" a:c=\"1\"><d/>\n\t <e/></a:b>",
    };

    for (const auto* document : documents)
    {
        SCOPED_TRACE (document);
        const auto result = read (document);
        const auto expected = juce::XmlDocument::parse (juce::String::fromUTF8 (document));
        // Guards the comparison below: a document that JUCE itself refuses would prove nothing.
        ASSERT_NE (expected, nullptr);
        ASSERT_NE (result.root, nullptr) << result.error;
        EXPECT_TRUE (result.error.isEmpty());
        // With false the order of the attributes counts as well.
        EXPECT_TRUE (result.root->isEquivalentTo (expected.get(), false)) << result.root->toString();
    }
}

TEST (SafeXmlReader, ReadsWhatTheFrameworkParserCannot)
{
    // The framework's parser loops forever on a processing instruction inside text.
    const auto text = read ("<a>x<?p?>y</a>");
    ASSERT_NE (text.root, nullptr) << text.error;
    // The text on either side of the instruction must be joined into a single text element, not
    // split into two.
    ASSERT_EQ (text.root->getNumChildElements(), 1);
    EXPECT_EQ (text.root->getAllSubText(), "xy");

    const auto withByteOrderMark = read ("\xef\xbb\xbf<a/>");
    ASSERT_NE (withByteOrderMark.root, nullptr) << withByteOrderMark.error;
    EXPECT_TRUE (withByteOrderMark.root->hasTagName ("a"));
}

TEST (SafeXmlReader, RefusesMalformedAndHostileInput)
{
    struct Case
    {
        const char* label;
        // A std::string can hold zero bytes and invalid UTF-8, which some of the cases depend on.
        std::string bytes;
    };

    // The two cases with zero bytes give their length explicitly, 10 and 8, since a plain literal
    // would end at the first zero. In the size case the tags take 7 bytes, and with maxBytes - 6
    // spaces the total is maxBytes + 1.
    const Case cases[] {
        {"empty", ""},
        {"white space only", " \r\n"},
        {"unclosed element", "<a>"},
        {"mismatched end tag", "<a></b>"},
        {"two roots", "<a/><b/>"},
        {"text after the root", "<a/>x"},
        {"truncated four-byte sequence", "\xf0\x9f\x8e"},
        {"truncated sequence in text", "<a>\xe2"},
        {"overlong '<' in an attribute", "<a b=\"\xc0\xbc\"/>"},
        {"surrogate", "<a>\xed\xa0\x80</a>"},
        {"above U+10FFFF", "<a>\xf4\x90\x80\x80</a>"},
        {"stray byte", "<a>\xff</a>"},
        {"Latin-1 under its own declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xe9</a>"},
        {"UTF-16", std::string ("\xff\xfe<\0a\0/\0>\0", 10)},
        {"zero byte", std::string ("<a>\0</a>", 8)},
        {"reference to a control character", "<a>&#1;</a>"},
        {"undefined entity", "<a>&x;</a>"},
        {"repeated attribute", "<a x=\"1\" x=\"2\"/>"},
        {"entity declarations", "<!DOCTYPE a [<!ENTITY x \"xx\"><!ENTITY y \"&x;&x;\">]><a>&y;</a>"},
        {"external document type", "<!DOCTYPE a SYSTEM \"/etc/passwd\"><a/>"},
        {"nesting past the limit", nested (SafeXmlReader::maxDepth + 1)},
        {"huge claimed nesting", repeat ("<a>", 100000)},
        {"too many attributes", withAttributes (SafeXmlReader::maxAttributes + 1)},
        {"too many names", withDistinctNames (SafeXmlReader::maxNames + 1)},
        {"over the size limit", "<a>" + std::string (SafeXmlReader::maxBytes - 6, ' ') + "</a>"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto result = read (c.bytes);
        EXPECT_EQ (result.root, nullptr);
        EXPECT_TRUE (result.error.isNotEmpty());
    }
}

TEST (SafeXmlReader, AcceptsInputAtEachLimit)
{
    // Each input sits exactly on a limit. For the size, 7 bytes of tags and maxBytes - 7 spaces
    // make maxBytes, so one byte more is the refused case above.
    const std::string cases[] {
        nested (SafeXmlReader::maxDepth),
        withAttributes (SafeXmlReader::maxAttributes),
        withDistinctNames (SafeXmlReader::maxNames),
        "<a>" + std::string (SafeXmlReader::maxBytes - 7, ' ') + "</a>",
    };

    for (const auto& bytes : cases)
    {
        // Shortened because the last inputs may be very long and would flood a failure message.
        SCOPED_TRACE (bytes.substr (0, 40));
        const auto result = read (bytes);
        EXPECT_NE (result.root, nullptr) << result.error;
    }
}

TEST (SafeXmlReader, ManySiblingsReadWholeAndInOrder)
{
    // Appending children one by one to a framework element is quadratic; a document at the size limit must
    // still read at once.
    constexpr int count = (int) (SafeXmlReader::maxBytes / 12);
    std::string document = "<r>";
    // i % 10 keeps the value to one digit, so a sibling takes 10 bytes. With count at maxBytes /
    // 12 the whole document, including 7 bytes for the root, stays below the size limit.
    for (int i = 0; i < count - 1; ++i)
        document += "<n v=\"" + std::to_string (i % 10) + "\"/>";
    document += "</r>";

    const auto result = read (document);
    ASSERT_NE (result.root, nullptr) << result.error;
    ASSERT_EQ (result.root->getNumChildElements(), count - 1);
    EXPECT_EQ (result.root->getChildElement (0)->getIntAttribute ("v"), 0);
    // The loop ends at i = count - 2, so this is the last sibling; its value shows that the order
    // was kept to the end.
    EXPECT_EQ (result.root->getChildElement (count - 2)->getIntAttribute ("v"), (count - 2) % 10);
}

TEST (SafeXmlReader, FilesAreReadUpToTheSizeLimit)
{
    const auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("safexml-" + juce::Uuid().toString());
    ASSERT_TRUE (folder.createDirectory());

    const auto good = folder.getChildFile ("good.xml");
    const std::string content ("<a b=\"\xc3\xa9\"/>");
    ASSERT_TRUE (good.replaceWithData (content.data(), content.size()));
    const auto fromFile = SafeXmlReader::readFile (good);
    ASSERT_NE (fromFile.root, nullptr) << fromFile.error;
    EXPECT_EQ (fromFile.root->getStringAttribute ("b"), juce::String::fromUTF8 ("\xc3\xa9"));

    const auto large = folder.getChildFile ("large.xml");
    // The spaces alone reach the limit, and the tags bring the file to 7 bytes over it.
    ASSERT_TRUE (
        large.replaceWithText ("<a>" + juce::String::repeatedString (" ", (int) SafeXmlReader::maxBytes) + "</a>"));
    EXPECT_EQ (SafeXmlReader::readFile (large).root, nullptr);
    EXPECT_TRUE (SafeXmlReader::readFile (large).error.isNotEmpty());

    EXPECT_EQ (SafeXmlReader::readFile (folder.getChildFile ("missing.xml")).root, nullptr);
    // A folder is not a readable file and must give a null root, just like the missing file.
    EXPECT_EQ (SafeXmlReader::readFile (folder).root, nullptr);

    folder.deleteRecursively();
}

} // namespace
