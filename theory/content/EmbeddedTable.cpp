/*
 * Reads the rest of a stream as UTF-8 in one call when its size fits an int, and otherwise leaves
 * the reading to the stream.
 */
#include "theory/content/EmbeddedTable.h"

namespace Quorel::Core::Data
{
juce::String readJsonText (juce::InputStream& stream)
{
    const auto remaining = stream.getTotalLength() - stream.getPosition();

    // JUCE streams report -1 for an unknown length, which makes remaining negative.
    if (remaining <= 0 || remaining > std::numeric_limits<int>::max())
        return stream.readEntireStreamAsString();

    juce::MemoryBlock block ((size_t) remaining);
    const auto numRead = stream.read (block.getData(), (int) remaining);
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), juce::jmax (0, numRead));
}

} // namespace Quorel::Core::Data
