/*
 * Walks JSON text with one pointer, position, and one lasting flag, failed. A caller enters a
 * container with beginObject or beginArray, loops on nextKey or nextElement, and must read or skip
 * exactly one value per round, because the loop calls check just the keys and separators.
 * needsComma links the calls: finishing a value or container sets it, and the next round then
 * demands a comma. A fault goes through fail. False from nextKey or nextElement means either a
 * normal close or a fault, and hasFailed tells which.
 */
#include "theory/content/JsonReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Quorel::Core::Data
{
JsonReader::JsonReader (const char* text, size_t numBytes) noexcept : position (text), end (text + numBytes)
{
    // A byte-order mark is no JSON, but editors put one in front of UTF-8 text.
    if (numBytes >= 3 && (unsigned char) text[0] == 0xef && (unsigned char) text[1] == 0xbb
        && (unsigned char) text[2] == 0xbf)
        position += 3;
}

// Moving to the end makes the bounds checks of later reads fail as well, so a caller that ignores
// one false result cannot resume in the middle of the text.
bool JsonReader::fail() noexcept
{
    failed = true;
    position = end;
    return false;
}

void JsonReader::skipWhiteSpace() noexcept
{
    while (position < end && (*position == ' ' || *position == '\n' || *position == '\r' || *position == '\t'))
        ++position;
}

bool JsonReader::expect (char c) noexcept
{
    skipWhiteSpace();

    if (position < end && *position == c)
    {
        ++position;
        return true;
    }

    return fail();
}

// Decides by the first character alone: a word such as nul is reported as null here and refused
// once readLiteral compares the whole word. White space is consumed, so position is on the value's
// first character afterwards, which readInt and skipValue rely on.
JsonReader::Kind JsonReader::peek() noexcept
{
    if (failed)
        return Kind::invalid;

    skipWhiteSpace();

    if (position >= end)
        return Kind::invalid;

    switch (*position)
    {
        case '{':
            return Kind::object;
        case '[':
            return Kind::array;
        case '"':
            return Kind::string;
        case 't':
        case 'f':
            return Kind::boolean;
        case 'n':
            return Kind::null;
        default:
            break;
    }

    return (*position == '-' || (*position >= '0' && *position <= '9')) ? Kind::number : Kind::invalid;
}

bool JsonReader::beginObject() noexcept
{
    if (failed || !expect ('{'))
        return false;

    needsComma = false;
    return true;
}

bool JsonReader::nextKey (std::string_view& key)
{
    if (failed)
        return false;

    skipWhiteSpace();

    if (position < end && *position == '}')
    {
        ++position;
        // The object just closed is itself a value of whatever contains it, so a comma is due
        // before the next one.
        needsComma = true;
        return false;
    }

    // In {"a":1,} the comma is consumed here, then readStringView finds a brace instead of a quote
    // and fails, so a trailing comma is refused.
    if (needsComma && !expect (','))
        return false;

    if (!readStringView (key) || !expect (':'))
        return false;

    needsComma = false;
    return true;
}

bool JsonReader::beginArray() noexcept
{
    if (failed || !expect ('['))
        return false;

    needsComma = false;
    return true;
}

bool JsonReader::nextElement() noexcept
{
    if (failed)
        return false;

    skipWhiteSpace();

    if (position < end && *position == ']')
    {
        ++position;
        needsComma = true;
        return false;
    }

    if (needsComma && !expect (','))
        return false;

    // True after a comma does not promise a value: in [1,] the reader now stands on the bracket,
    // and the caller's read or skip fails there.
    needsComma = false;
    return true;
}

bool JsonReader::readStringBytes (std::string& bytes)
{
    if (!expect ('"'))
        return false;

    bytes.clear();

    while (position < end)
    {
        const auto c = *position++;

        if (c == '"')
        {
            needsComma = true;
            return true;
        }

        // JSON allows control characters in strings only as escapes. The unsigned cast keeps UTF-8
        // bytes from 0x80 up out of this test where char is signed.
        if ((unsigned char) c < 0x20)
            return fail();

        if (c != '\\')
        {
            bytes.push_back (c);
            continue;
        }

        if (position >= end)
            return fail();

        switch (const auto escaped = *position++)
        {
            case '"':
            case '\\':
            case '/':
                bytes.push_back (escaped);
                break;
            case 'b':
                bytes.push_back ('\b');
                break;
            case 'f':
                bytes.push_back ('\f');
                break;
            case 'n':
                bytes.push_back ('\n');
                break;
            case 'r':
                bytes.push_back ('\r');
                break;
            case 't':
                bytes.push_back ('\t');
                break;
            case 'u':
            {
                const auto readHex = [this] (juce::uint32& result)
                {
                    if (end - position < 4)
                        return false;
                    result = 0;
                    for (int i = 0; i < 4; ++i)
                    {
                        const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) *position++);
                        if (digit < 0)
                            return false;
                        result = (result << 4) | (juce::uint32) digit;
                    }
                    return true;
                };

                juce::uint32 code = 0;
                if (!readHex (code))
                    return fail();

                if (code >= 0xd800 && code < 0xdc00 && end - position >= 6 && position[0] == '\\' && position[1] == 'u')
                {
                    position += 2;
                    juce::uint32 low = 0;
                    if (!readHex (low) || low < 0xdc00 || low >= 0xe000)
                        return fail();
                    code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
                }

                char utf8[4];
                const auto numBytes = juce::CharPointer_UTF8::getBytesRequiredFor ((juce::juce_wchar) code);
                juce::CharPointer_UTF8 (utf8).write ((juce::juce_wchar) code);
                bytes.append (utf8, numBytes);
                break;
            }
            default:
                return fail();
        }
    }

    return fail();
}

bool JsonReader::readStringView (std::string_view& view)
{
    skipWhiteSpace();

    if (failed || position >= end || *position != '"')
        return fail();

    // Most strings of the tables have no escapes and are taken as they stand.
    for (const auto* p = position + 1; p < end; ++p)
    {
        if (*p == '"')
        {
            view = std::string_view (position + 1, (size_t) (p - position - 1));
            position = p + 1;
            needsComma = true;
            return true;
        }

        if (*p == '\\' || (unsigned char) *p < 0x20)
            break;
    }

    // position still stands on the opening quote, so the string is read again from its start. An
    // unterminated string or a raw control character also ends up here and fails in
    // readStringBytes.
    if (!readStringBytes (scratch))
        return false;

    view = scratch;
    return true;
}

bool JsonReader::readString (juce::String& value)
{
    std::string_view view;

    if (!readStringView (view))
        return false;

    value = juce::String::fromUTF8 (view.data(), (int) view.size());
    return true;
}

bool JsonReader::readNumber (double& value) noexcept
{
    if (peek() != Kind::number)
        return fail();

    // JSON numbers: an optional minus, digits without a leading zero, an optional fraction and exponent.
    // Integers, nearly every number of the tables, are summed up on the way; the rest go to strtod.
    const auto* start = position;
    const auto* p = position;
    juce::int64 integer = 0;
    bool isInteger = true;

    // Adds digits while the sum is below 2^52. The digit that takes it past that still counts, so
    // the sum stays under 4.6e16 and fits juce::int64; one more digit clears isInteger and leaves
    // the number to strtod. Returns false when there was no digit, as after the point in "1.".
    const auto digits = [&] (bool accumulate)
    {
        const auto* first = p;
        for (; p < end && *p >= '0' && *p <= '9'; ++p)
            if (accumulate && integer < (juce::int64) 1 << 52)
                integer = integer * 10 + (*p - '0');
            else if (accumulate)
                isInteger = false;
        return p > first;
    };

    const auto negative = *p == '-';
    if (negative)
        ++p;

    // A leading 0 stands alone: in 012 the number ends after the 0, and the leftover 1 fails the
    // next call that looks for a comma or a closing bracket.
    if (p < end && *p == '0')
        ++p;
    else if (!digits (true))
        return fail();

    if (p < end && *p == '.')
    {
        ++p;
        isInteger = false;
        if (!digits (false))
            return fail();
    }

    if (p < end && (*p == 'e' || *p == 'E'))
    {
        ++p;
        isInteger = false;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        if (!digits (false))
            return fail();
    }

    if (isInteger)
    {
        value = (double) (negative ? -integer : integer);
    }
    else
    {
        // strtod needs a terminating zero, which the reader's text need not have, so it works on a
        // copy.
        char buffer[64] = {};
        const auto length = std::min ((size_t) (p - start), sizeof (buffer) - 1);
        std::memcpy (buffer, start, length);
        value = std::strtod (buffer, nullptr);
    }

    position = p;
    needsComma = true;
    return true;
}

bool JsonReader::readLiteral (std::string_view literal) noexcept
{
    if ((size_t) (end - position) < literal.size() || std::string_view (position, literal.size()) != literal)
        return fail();

    position += literal.size();
    needsComma = true;
    return true;
}

bool JsonReader::readText (juce::String& value)
{
    switch (peek())
    {
        case Kind::string:
            return readString (value);
        case Kind::number:
        {
            double number = 0;
            if (!readNumber (number))
                return false;
            // A whole number is written without a fraction, so 3.0 and 3 both give "3".
            value =
                number == (double) (juce::int64) number ? juce::String ((juce::int64) number) : juce::String (number);
            return true;
        }
        default:
            value = {};
            return skipValue();
    }
}

bool JsonReader::readInt (int& value)
{
    switch (peek())
    {
        case Kind::number:
        {
            double number = 0;
            if (!readNumber (number))
                return false;
            value = (int) number;
            return true;
        }
        case Kind::string:
        {
            juce::String text;
            if (!readString (text))
                return false;
            value = text.getIntValue();
            return true;
        }
        case Kind::boolean:
            // peek left position on the t or f. A misspelt word such as trap still sets 1 here,
            // but skipValue then returns false.
            value = *position == 't' ? 1 : 0;
            return skipValue();
        default:
            value = 0;
            return skipValue();
    }
}

// Goes through the same reads as a wanted value, so a fault inside a skipped one fails the reader
// too.
bool JsonReader::skipValue() noexcept
{
    switch (peek())
    {
        case Kind::object:
        {
            if (!beginObject())
                return false;
            std::string_view key;
            while (nextKey (key))
                if (!skipValue())
                    return false;
            return !failed;
        }
        case Kind::array:
        {
            if (!beginArray())
                return false;
            while (nextElement())
                if (!skipValue())
                    return false;
            return !failed;
        }
        case Kind::string:
        {
            std::string bytes;
            return readStringBytes (bytes);
        }
        case Kind::number:
        {
            double number = 0;
            return readNumber (number);
        }
        case Kind::boolean:
            return *position == 't' ? readLiteral ("true") : readLiteral ("false");
        case Kind::null:
            return readLiteral ("null");
        case Kind::invalid:
            break;
    }

    return fail();
}

bool JsonReader::isAtEnd() noexcept
{
    // fail moves position to the end, so without this test a damaged text would count as fully
    // read.
    if (failed)
        return false;

    skipWhiteSpace();
    return position == end;
}

} // namespace Quorel::Core::Data
