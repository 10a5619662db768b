#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace Quorel::Core::Data
{
/**
    Checks and mends text that comes from outside (files, saved states, presets, preferences, messages
    from other instances, drags) before the framework's string functions see it: they step over a
    broken sequence by its lead byte alone and so read past the end of the text.

    Mending replaces every byte that is not part of a well-formed sequence by '?', so the text keeps its
    length and can be mended where it lies, inside a length-prefixed record.
*/
class Utf8Text
{
public:
    static constexpr char replacement = '?';

    /** True for well-formed UTF-8: no stray or missing continuation bytes, overlong forms, surrogates or
        values above U+10FFFF. Zero bytes are characters like any other here. */
    static bool isValid (const void* data, size_t numBytes) noexcept;
    static bool isValid (std::string_view text) noexcept { return isValid (text.data(), text.size()); }

    /** Replaces each byte that is not part of a well-formed sequence; the number replaced. */
    static size_t mendInPlace (char* data, size_t numBytes) noexcept;

    /** The text, mended when needed. */
    static std::string mended (std::string_view text);

    /** The framework's string of the text, mended when needed; it ends at the first zero byte. */
    static juce::String toString (const void* data, size_t numBytes);
    static juce::String toString (std::string_view text) { return toString (text.data(), text.size()); }

private:
    /** The length of the well-formed sequence at data, or 0 when it is not one. */
    static size_t sequenceLength (const unsigned char* data, size_t numBytes) noexcept;
};

} // namespace Quorel::Core::Data
