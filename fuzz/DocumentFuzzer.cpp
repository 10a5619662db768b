// Feeds arbitrary bytes to the decoders of the key/value document. They must never throw, crash,
// read out of bounds or allocate what the input only claims to hold.

#include "sequencer/document/SerializedData.h"
#include "sequencer/document/Sha256.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using Quorel::Core::Sequencer::SerializedData;
using Quorel::Core::Sequencer::Sha256;

namespace
{

/** Whatever was decoded must write and read back again. JSON is only required to read: its
    strings end at the first zero byte, which the model's own text never holds.
*/
void checkRoundTrip (const SerializedData& document)
{
    if (document.empty())
        return;

    if (SerializedData::fromBinary (document.toBinary()).size() != document.size())
        std::abort();

    if (!SerializedData::fromJSON (document.toJSON()).has_value())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes (reinterpret_cast<const char*> (data), size);

    try
    {
        // As stored, and as an archive behind its own valid digest, which reaches the archive
        // reader with every input (a stored binary form is not keyed, so a crafted one passes).
        checkRoundTrip (SerializedData::fromBinary (bytes));
        checkRoundTrip (SerializedData::fromBinary (Sha256::hexDigest (data, size) + std::string (bytes)));

        if (auto json = SerializedData::fromJSON (bytes))
            checkRoundTrip (*json);

        // State and preset text arrives as a juce::String, which only ever holds valid UTF-8.
        if (juce::CharPointer_UTF8::isValidString (bytes.data(), static_cast<int> (bytes.size())))
            checkRoundTrip (
                SerializedData::fromString (juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()))));
    }
    catch (...)
    {
        // The decoders promise not to throw.
        std::abort();
    }

    return 0;
}
