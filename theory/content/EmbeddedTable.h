#pragma once

#include <juce_core/juce_core.h>

namespace Quorel::Core::Data
{
/** The whole text of an embedded table. A stream of known length is read in one go rather than through a
    buffer grown chunk by chunk, which matters for the larger tables at start-up. */
juce::String readJsonText (juce::InputStream& stream);

} // namespace Quorel::Core::Data
