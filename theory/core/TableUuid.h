#pragma once

#include <juce_core/juce_core.h>

namespace Quorel::Core::MusicTheory
{
/** Reads a table identifier: 32 hexadecimal digits, dashes anywhere ignored. Anything else (other
    characters, too few or too many digits) gives the null identifier, which the tables treat as missing. */
juce::Uuid parseTableUuid (const juce::String& text);

} // namespace Quorel::Core::MusicTheory
