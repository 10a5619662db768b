#pragma once

#include "sequencer/document/SerializedData.h"

#include <string>

namespace Quorel::Core::Sequencer
{

/** Writes a document's binary archive in one pass over the tree.

    The archive holds little-endian numbers: a document is its entry count as 8 bytes, then per
    entry the key (its length as 8 bytes, then its bytes), the alternative index as 4 bytes and the
    payload. Texts and lists start with their count as 8 bytes; a list of documents holds each in
    turn; an identifier is its 32 hex digits as a text; Bytes16 is its 16 bytes.
*/
class BinaryArchiveWriter
{
public:
    /** Appends the archive of the document to out; false, with out as it was, for a document
        nested deeper than SerializedData::maxNestingDepth.
    */
    static bool append (std::string& out, const SerializedData& document);

private:
    explicit BinaryArchiveWriter (std::string& target) noexcept : out (target) {}

    bool writeDocument (const SerializedData& document);
    bool writeValue (const SerializedData::Value& value);

    template <typename T>
    void putRaw (const T& value)
    {
        out.append (reinterpret_cast<const char*> (&value), sizeof (T));
    }

    void putCount (size_t count) { putRaw (static_cast<uint64_t> (count)); }

    std::string& out;
    int depth = 0;
};

} // namespace Quorel::Core::Sequencer
