#pragma once

#include "sequencer/document/SerializedData.h"

#include <cstdint>
#include <string_view>

namespace Quorel::Core::Sequencer
{

/** Reads a binary archive, as BinaryArchiveWriter lays it out, from untrusted bytes.

    Every count is checked against the bytes left before anything is made for it, and nesting is
    capped at SerializedData::maxNestingDepth. When a key occurs twice in a document, the first
    occurrence wins.
*/
class BinaryArchiveReader
{
public:
    /** Reads the archive into an empty document; false when the data ends early, promises more
        than it holds, nests too deep or names an unknown alternative. The entries read before the
        failure stay in the document.
    */
    static bool read (std::string_view archive, SerializedData& document) noexcept;

private:
    explicit BinaryArchiveReader (std::string_view archive) noexcept :
        next (archive.data()), end (archive.data() + archive.size())
    {
    }

    void readDocument (SerializedData& document);
    void readValue (int32_t index, SerializedData::Value& value);

    template <typename T>
    void readArithmeticVector (SerializedData::Value& value);

    const char* take (size_t size);

    template <typename T>
    T read();

    /** A count of items that take at least this many bytes each. */
    size_t readCount (size_t minimumBytesPerItem);
    std::string_view readText();

    const char* next;
    const char* end;
    int depth = 0;
};

} // namespace Quorel::Core::Sequencer
