#pragma once

#include "sequencer/document/SerializedData.h"

#include <cstring>
#include <optional>
#include <string>

namespace Quorel::Core::Sequencer
{

/** Writes a document's binary archive into a buffer sized by a first walk over the tree, which
    also checks the nesting: one exact allocation instead of a buffer that grows.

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
    explicit BinaryArchiveWriter (char* start) noexcept : out (start) {}

    /** The size of the document's archive, or nothing when it nests too deep. */
    static std::optional<size_t> archiveSize (const SerializedData& document, int depth);
    static std::optional<size_t> payloadSize (const SerializedData::Value& value, int depth);

    void writeDocument (const SerializedData& document) noexcept;
    void writeValue (const SerializedData::Value& value) noexcept;

    void putBytes (const void* data, size_t size) noexcept
    {
        if (size > 0)
            std::memcpy (out, data, size);

        out += size;
    }

    template <typename T>
    void putRaw (const T& value) noexcept
    {
        putBytes (&value, sizeof (T));
    }

    void putCount (size_t count) noexcept { putRaw (static_cast<uint64_t> (count)); }

    char* out;
};

} // namespace Quorel::Core::Sequencer
