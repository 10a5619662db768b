/*
 * Turns a block of UTF-8 XML into a tree of juce::XmlElement, or into an error text. readFile
 * loads the bytes and hands them to readMemory, which checks size and encoding before a fresh
 * TreeBuilder runs expat over the whole block in one call. Expat's events work on the open stack,
 * whose last entry is the element being read: a start pushes, text gathers in the last entry, and
 * an end moves the finished element to its parent or to root. A limit passed during the parse goes
 * through fail, which keeps the first message and stops expat.
 */
#include "theory/content/SafeXmlReader.h"

#include "theory/content/Utf8Text.h"

#include <expat.h>

#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

namespace Quorel::Core::Data
{
namespace
{
SafeXmlReader::Result refuse (const juce::String& error) { return {nullptr, error}; }

bool isXmlWhiteSpace (const std::string& text) { return text.find_first_not_of (" \t\r\n") == std::string::npos; }
} // namespace

/** Receives expat's events and builds the element tree. Children are gathered in a vector and prepended
    once their parent ends: appending to an element walks its whole list of children. */
class SafeXmlReader::TreeBuilder
{
public:
    // The encoding given here overrides the one named in the XML declaration, in line with the
    // UTF-8 check in readMemory.
    TreeBuilder() : parser (XML_ParserCreate ("UTF-8"))
    {
        if (parser == nullptr)
            return;

        XML_SetUserData (parser, this);
        XML_SetElementHandler (parser, onStart, onEnd);
        XML_SetCharacterDataHandler (parser, onText);
        XML_SetStartDoctypeDeclHandler (parser, onDoctype);
        XML_SetParamEntityParsing (parser, XML_PARAM_ENTITY_PARSING_NEVER);
        open.reserve ((size_t) maxDepth);
    }

    ~TreeBuilder()
    {
        if (parser != nullptr)
            XML_ParserFree (parser);
    }

    Result parse (const char* data, size_t numBytes)
    {
        if (parser == nullptr)
            return refuse ("the XML parser could not be created");

        // The cast holds because readMemory refuses blocks longer than an int can count. XML_TRUE
        // marks the data as the whole document.
        const auto status = XML_Parse (parser, data, (int) numBytes, XML_TRUE);

        // Checked before status, because a stop from fail also makes XML_Parse report an error,
        // and expat's own text would say only that parsing was aborted.
        if (error.isNotEmpty())
            return refuse (error);

        if (status != XML_STATUS_OK)
            return refuse (juce::String (XML_ErrorString (XML_GetErrorCode (parser))) + " at line "
                           + juce::String ((juce::int64) XML_GetCurrentLineNumber (parser)) + ", column "
                           + juce::String ((juce::int64) XML_GetCurrentColumnNumber (parser) + 1));

        if (root == nullptr)
            return refuse ("no root element");

        return {std::move (root), {}};
    }

private:
    struct OpenElement
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
        std::string text;
    };

    // Expat is C: nothing may be thrown through it, so the handlers turn exceptions into a failure.
    static void XMLCALL onStart (void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        auto& builder = *static_cast<TreeBuilder*> (userData);

        try
        {
            builder.startElement (name, attributes);
        }
        catch (const std::exception&)
        {
            builder.fail ("out of memory");
        }
    }

    static void XMLCALL onEnd (void* userData, const XML_Char*)
    {
        auto& builder = *static_cast<TreeBuilder*> (userData);

        try
        {
            builder.endElement();
        }
        catch (const std::exception&)
        {
            builder.fail ("out of memory");
        }
    }

    static void XMLCALL onText (void* userData, const XML_Char* text, int length)
    {
        auto& builder = *static_cast<TreeBuilder*> (userData);

        try
        {
            // Expat may deliver one run of text in several pieces, so they are joined here until
            // addText takes the whole run.
            if (builder.error.isEmpty() && !builder.open.empty())
                builder.open.back().text.append (text, (size_t) length);
        }
        catch (const std::exception&)
        {
            builder.fail ("out of memory");
        }
    }

    // Stops at the start of the declaration, before its internal subset is read, so the document
    // cannot define entities of its own.
    static void XMLCALL onDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<TreeBuilder*> (userData)->fail ("a document type declaration is not accepted");
    }

    void startElement (const XML_Char* name, const XML_Char** attributes)
    {
        if (error.isNotEmpty())
            return;

        if (open.size() >= (size_t) maxDepth)
            return fail ("elements are nested more than " + juce::String (maxDepth) + " deep");

        if (!countName (name))
            return;

        // Closes off the parent's text before the child starts, which keeps the order: an element
        // holding text x, child b and text y gets the children x, b, y. Without this, x and y
        // would merge into one text after b.
        if (!open.empty())
            addText (open.back());

        auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name));

        // Expat hands the attributes as name, value pairs and has already refused repeated names.
        for (int i = 0; attributes[i] != nullptr; i += 2)
        {
            // i steps over pairs, so i / 2 is the attribute's index: with a limit of 3, i = 6 is
            // the fourth attribute and is refused.
            if (i / 2 >= maxAttributes)
                return fail ("an element has more than " + juce::String (maxAttributes) + " attributes");

            if (!countName (attributes[i]))
                return;

            element->setAttribute (juce::Identifier (juce::String::fromUTF8 (attributes[i])),
                                   juce::String::fromUTF8 (attributes[i + 1]));
        }

        open.push_back ({std::move (element), {}, {}});
    }

    void endElement()
    {
        // Expat can still report the end of an empty element after its start handler has stopped
        // the parse. That element was never pushed, so going on would close its parent instead.
        if (error.isNotEmpty() || open.empty())
            return;

        addText (open.back());
        auto finished = std::move (open.back());
        open.pop_back();

        // Prepending from last to first restores document order: x, b, y go in as y, b, x. release
        // hands each child's ownership to the element.
        for (auto child = finished.children.rbegin(); child != finished.children.rend(); ++child)
            finished.element->prependChildElement (child->release());

        if (open.empty())
            root = std::move (finished.element);
        else
            open.back().children.push_back (std::move (finished.element));
    }

    void addText (OpenElement& parent)
    {
        // Text of white space alone, such as the indentation between elements, leaves no node.
        if (!parent.text.empty() && !isXmlWhiteSpace (parent.text))
            parent.children.push_back (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (
                juce::String::fromUTF8 (parent.text.data(), (int) parent.text.size()))));

        parent.text.clear();
    }

    // Element and attribute names share one count. Once the limit is reached, names already seen
    // still pass and only a new one fails.
    bool countName (const XML_Char* name)
    {
        if (names.size() >= (size_t) maxNames && names.count (name) == 0)
        {
            fail ("the document uses more than " + juce::String (maxNames) + " distinct names");
            return false;
        }

        names.insert (name);
        return true;
    }

    void fail (const juce::String& message)
    {
        if (error.isEmpty())
            error = message;

        // XML_FALSE makes the stop final rather than a pause that could be resumed.
        XML_StopParser (parser, XML_FALSE);
    }

    XML_Parser parser;
    std::vector<OpenElement> open;
    std::unordered_set<std::string> names;
    std::unique_ptr<juce::XmlElement> root;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (TreeBuilder)
};

SafeXmlReader::Result SafeXmlReader::readFile (const juce::File& file)
{
    if (!file.existsAsFile())
        return refuse ("no such file");

    if (file.getSize() > (juce::int64) maxBytes)
        return refuse ("larger than " + juce::String (maxBytes / 1024) + " kB");

    juce::FileInputStream stream (file);

    if (stream.failedToOpen())
        return refuse (stream.getStatus().getErrorMessage());

    // Read one byte past the limit, in case the file grew since its size was asked.
    juce::MemoryBlock content;
    stream.readIntoMemoryBlock (content, (ssize_t) maxBytes + 1);

    return readMemory (content.getData(), content.getSize());
}

SafeXmlReader::Result SafeXmlReader::readMemory (const void* data, size_t numBytes, size_t byteLimit)
{
    // Expat takes the length as an int.
    if (numBytes > byteLimit || numBytes > (size_t) std::numeric_limits<int>::max())
        return refuse ("larger than " + juce::String (byteLimit / 1024) + " kB");

    // Tested before the data is looked at, so an empty block may come with a null pointer.
    if (numBytes == 0)
        return refuse ("empty");

    if (!Utf8Text::isValid (data, numBytes))
        return refuse ("not valid UTF-8");

    return TreeBuilder().parse (static_cast<const char*> (data), numBytes);
}

} // namespace Quorel::Core::Data
