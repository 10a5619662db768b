#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

namespace Quorel::Core::Sequencer
{

/** The text an identifier travels as in both archive forms: its 32 lowercase hex digits. */
class UuidText
{
public:
    static constexpr size_t length = 32;

    static std::string toText (const juce::Uuid& uuid);

    /** Appends the 32 digits to the text. */
    static void append (std::string& out, const juce::Uuid& uuid);

    /** Reads the hex digits of the text into the identifier's 16 bytes, zero-padded, and ignores
        every other character (so a dashed form reads too). The framework's own parser would write
        past its buffer on text that is not valid UTF-8, which a crafted file can hold.
    */
    static juce::Uuid fromText (std::string_view text);
};

} // namespace Quorel::Core::Sequencer
