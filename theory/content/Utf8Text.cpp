/*
 * Splits bytes into UTF-8 sequences to check text or to replace what is broken in it. Both isValid
 * and mendInPlace walk the bytes with sequenceLength, so text that one accepts the other leaves
 * unchanged. The functions that return a string mend a copy and leave the caller's bytes as they
 * are.
 */
#include "theory/content/Utf8Text.h"

#include <cstring>

namespace Quorel::Core::Data
{

// There must be at least one byte, since the lead is read before numBytes is looked at; both
// callers loop only while bytes remain.
size_t Utf8Text::sequenceLength (const unsigned char* bytes, size_t numBytes) noexcept
{
    const auto lead = bytes[0];

    if (lead < 0x80)
        return 1;

    // The allowed range of the second byte is narrower after E0, ED, F0 and F4: that rules out overlong
    // forms, surrogates and values above U+10FFFF.
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;

    if (lead >= 0xc2 && lead <= 0xdf)
    {
        length = 2;
    }
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : low;
        high = lead == 0xed ? 0x9f : high;
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        low = lead == 0xf0 ? 0x90 : low;
        high = lead == 0xf4 ? 0x8f : high;
    }
    else
    {
        return 0;
    }

    // The length is tested first, so a sequence cut off by the end of the text is refused before
    // its missing bytes are read.
    if (numBytes < length || bytes[1] < low || bytes[1] > high)
        return 0;

    for (size_t k = 2; k < length; ++k)
        if ((bytes[k] & 0xc0) != 0x80)
            return 0;

    return length;
}

bool Utf8Text::isValid (const void* data, size_t numBytes) noexcept
{
    const auto* bytes = static_cast<const unsigned char*> (data);

    for (size_t i = 0; i < numBytes;)
    {
        const auto length = sequenceLength (bytes + i, numBytes - i);

        if (length == 0)
            return false;

        i += length;
    }

    return true;
}

size_t Utf8Text::mendInPlace (char* data, size_t numBytes) noexcept
{
    auto* bytes = reinterpret_cast<unsigned char*> (data);
    size_t numReplaced = 0;

    for (size_t i = 0; i < numBytes;)
    {
        if (const auto length = sequenceLength (bytes + i, numBytes - i); length > 0)
        {
            i += length;
            continue;
        }

        bytes[i++] = (unsigned char) replacement;
        ++numReplaced;
    }

    return numReplaced;
}

std::string Utf8Text::mended (std::string_view text)
{
    std::string result (text);
    mendInPlace (result.data(), result.size());
    return result;
}

juce::String Utf8Text::toString (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    const auto* text = static_cast<const char*> (data);

    // The framework's string holds no zero byte: the text ends at the first one.
    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, numBytes)))
        numBytes = (size_t) (zero - text);

    if (isValid (text, numBytes))
        return juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + numBytes));

    const auto copy = mended ({text, numBytes});
    return juce::String (juce::CharPointer_UTF8 (copy.data()), juce::CharPointer_UTF8 (copy.data() + copy.size()));
}

} // namespace Quorel::Core::Data
