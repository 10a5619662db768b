#include "theory/core/TableUuid.h"

namespace Quorel::Core::MusicTheory
{
juce::Uuid parseTableUuid (const juce::String& text)
{
    const auto digits = text.removeCharacters ("-");

    // juce::Uuid's own parser skips stray characters and pads short input, which would turn a damaged
    // identifier into a different valid one; table identifiers are stored in saved state, so be strict.
    if (digits.length() != 32 || !digits.containsOnly ("0123456789abcdefABCDEF"))
        return juce::Uuid::null();

    return juce::Uuid (digits);
}

} // namespace Quorel::Core::MusicTheory
