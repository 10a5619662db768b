/*
 * Builds and reads the ids of built-in sounds, a fixed prefix followed by the bank id in decimal.
 */
#include "playback/sampler/InternalInstrumentId.h"

#include <charconv>
#include <cstring>

namespace Quorel::Core::Sampler
{

std::string makeInternalInstrumentId (int bankId) { return internalInstrumentPrefix + std::to_string (bankId); }

bool isInternalInstrumentId (const std::string& identifier)
{
    // The prefix alone has 17 characters, so it passes without a number.
    return identifier.size() > 16 && identifier.find (internalInstrumentPrefix) != std::string::npos;
}

int getInternalSoundIndex (const std::string& identifier)
{
    if (!isInternalInstrumentId (identifier))
        return 0;

    const auto* first = identifier.data() + std::strlen (internalInstrumentPrefix);
    const auto* last = identifier.data() + identifier.size();
    if (first >= last)
        return 0;

    int value = 0;
    // from_chars does not accept a leading plus sign.
    if (*first == '+')
        ++first;
    // Reading stops at the first non-digit, so "12x" gives 12; no digits or an overflow gives 0.
    const auto result = std::from_chars (first, last, value);
    return result.ec == std::errc() ? value : 0;
}

} // namespace Quorel::Core::Sampler
