// Feeds arbitrary bytes to the chord-set reader, as a file someone sent would. It must never crash, hang or
// read out of bounds; whatever it accepts must write and read back, and keep its verdict as a chord set.
// Needs the theory library (SafeXmlReader and ChordSetXml with what they pull in), juce_core and expat
// (pkg-config "expat"); seeds are in corpus-chordset/.

#include "theory/content/ChordSetXml.h"
#include "theory/content/SafeXmlReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using Quorel::Core::Data::SafeXmlReader;

namespace
{

void checkRoundTrip (const juce::XmlElement& root, bool validChordSet)
{
    juce::MemoryOutputStream written;
    root.writeTo (written);

    // The writer indents and spells non-ASCII characters as references, so the copy may outgrow the limit.
    if (written.getDataSize() > SafeXmlReader::maxBytes)
        return;

    const auto again = SafeXmlReader::readMemory (written.getData(), written.getDataSize());

    if (again.root == nullptr || Quorel::Core::Data::isValidChordSetXml (again.root.get()) != validChordSet)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace Quorel::Core::Data;

    try
    {
        const auto result = SafeXmlReader::readMemory (data, size);

        if (result.root == nullptr)
        {
            // A refusal always says why.
            if (result.error.isEmpty())
                std::abort();

            return 0;
        }

        const auto& root = *result.root;
        const auto valid = isValidChordSetXml (&root);
        readChordSetUuid (root.getStringAttribute (ChordSetXmlNames::uuid));

        if (hasLegacyChordContent (root))
        {
            const auto converted = convertLegacyChordSetXml (root);
            checkRoundTrip (*converted, isValidChordSetXml (converted.get()));
        }

        checkRoundTrip (root, valid);
    }
    catch (...)
    {
        // The reader promises not to throw.
        std::abort();
    }

    return 0;
}
