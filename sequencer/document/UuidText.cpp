/*
 * Turns an identifier's 16 bytes into hex and back, high nibble first both ways, so appended text
 * reads back as the same bytes.
 */
#include "sequencer/document/UuidText.h"

#include <array>

namespace Quorel::Core::Sequencer
{

std::string UuidText::toText (const juce::Uuid& uuid)
{
    std::string text;
    append (text, uuid);
    return text;
}

void UuidText::append (std::string& out, const juce::Uuid& uuid)
{
    static constexpr char digits[] = "0123456789abcdef";
    const auto* bytes = uuid.getRawData();

    for (size_t i = 0; i < length / 2; ++i)
    {
        out.push_back (digits[bytes[i] >> 4]);
        out.push_back (digits[bytes[i] & 15]);
    }
}

juce::Uuid UuidText::fromText (std::string_view text)
{
    std::array<juce::uint8, length / 2> bytes {};
    size_t nibble = 0;

    for (auto c : text)
    {
        int value = -1;

        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;

        if (value < 0)
            continue;

        // Digits past the 32nd are dropped; nibble 31 is the last to fit, in bytes[15].
        if (nibble >= length)
            break;

        // An even nibble fills the high half, an odd one the low: "a7" gives 0xa0, then 0xa7, and
        // a lone "a" stays 0xa0.
        bytes[nibble / 2] = static_cast<juce::uint8> (bytes[nibble / 2] | (value << (nibble % 2 == 0 ? 4 : 0)));
        ++nibble;
    }

    return juce::Uuid (bytes.data());
}

} // namespace Quorel::Core::Sequencer
