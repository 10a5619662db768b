#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

namespace Quorel::Core::Data
{
/**
    A forward-only reader of JSON text for the large embedded tables, which are read at every start: it walks
    the text in place and hands out only the values asked for, instead of building a tree of vars for the
    whole document first.

    Every call returns false once the text turns out not to be well-formed JSON, and stays failed; callers
    then discard whatever they read, so a damaged table contributes nothing.
*/
class JsonReader
{
public:
    enum class Kind
    {
        object,
        array,
        string,
        number,
        boolean,
        null,
        invalid
    };

    JsonReader (const char* text, size_t numBytes) noexcept;

    /** The kind of the value that starts here (after white space). */
    Kind peek() noexcept;

    /** Enters an object; then call nextKey until it returns false (the closing brace is consumed). */
    bool beginObject() noexcept;
    /** The key stays valid until the reader moves on. */
    bool nextKey (std::string_view& key);

    /** Enters an array; then call nextElement until it returns false (the closing bracket is consumed). */
    bool beginArray() noexcept;
    bool nextElement() noexcept;

    bool readString (juce::String& value);
    bool readNumber (double& value) noexcept;

    /** Reads any value as text: a string as it is, a number in decimal, anything else as empty text. */
    bool readText (juce::String& value);

    /** Reads any value as an integer the way the framework converts values: numbers truncated, strings by
        their leading digits, true as 1, anything else as 0. */
    bool readInt (int& value);

    bool skipValue() noexcept;

    /** True when the whole text has been read (only white space left) without a fault. */
    bool isAtEnd() noexcept;

    bool hasFailed() const noexcept { return failed; }

private:
    void skipWhiteSpace() noexcept;
    bool expect (char c) noexcept;
    bool fail() noexcept;
    bool readLiteral (std::string_view literal) noexcept;
    bool readStringBytes (std::string& bytes);

    /** Reads a string; without escapes the view points into the text, otherwise into scratch. */
    bool readStringView (std::string_view& view);

    std::string scratch;

    const char* position;
    const char* const end;
    bool failed = false;

    // After an element or a key/value pair, a comma is due before the next one.
    bool needsComma = false;
};

} // namespace Quorel::Core::Data
