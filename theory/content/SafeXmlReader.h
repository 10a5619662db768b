#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace Quorel::Core::Data
{
/**
    Reads XML that comes from outside the program (chord-set files someone sent, files dropped into a folder)
    into the framework's element trees, with expat doing the parsing.

    The input must be well-formed UTF-8 XML (the encoding a document declares is not honoured), at most
    maxBytes long (or the limit the caller gives for a file of its own), nested at most maxDepth elements deep, with at
   most maxAttributes attributes and maxNames distinct element and attribute names, and without a document type
   declaration, so no entity can expand. Anything else gives no element and a one-line error. Text that is only white
   space is left out, as the framework's own parser does; comments and processing instructions are skipped.
*/
class SafeXmlReader
{
public:
    /** Far above any chord set: one of a thousand chords takes some 200 kB. */
    static constexpr size_t maxBytes = 2 * 1024 * 1024;
    static constexpr int maxDepth = 32;
    static constexpr int maxAttributes = 256;

    /** Every name is kept in the framework's process-wide string pool, so a document may not bring many. */
    static constexpr int maxNames = 1024;

    struct Result
    {
        /** Nothing when the input was refused. */
        std::unique_ptr<juce::XmlElement> root;
        /** Why the input was refused; empty when root is set. */
        juce::String error;
    };

    static Result readFile (const juce::File& file);
    /** byteLimit is for files the program writes itself and knows to be larger than any chord set;
        every other limit stays. */
    static Result readMemory (const void* data, size_t numBytes, size_t byteLimit = maxBytes);

private:
    class TreeBuilder;
};

} // namespace Quorel::Core::Data
