#pragma once

#include "sequencer/document/SerializedData.h"

#include <optional>
#include <string>
#include <string_view>

namespace Quorel::Core::Sequencer
{

/** The JSON form of a document, written and read with cereal's JSON archives.

    The text is one object whose single member, "value0", is the document: an array with one
    element per entry, {"key": ..., "value": {"index": ..., "data": ...}}, where a nested document
    is again such an array and a list of documents an array of them. Numbers are written with
    precision 324, so doubles read back exactly.
*/
class JsonArchive
{
public:
    /** Compact JSON text; nothing for a document nested deeper than
        SerializedData::maxNestingDepth.
    */
    static std::optional<std::string> write (const SerializedData& document);

    /** Empty text gives an empty document; text that cannot be read, or nests deeper than
        SerializedData::maxNestingDepth, gives none. The top-level member is taken whatever its
        name; the members inside are found by name. Never throws.
    */
    static std::optional<SerializedData> read (std::string_view text) noexcept;
};

} // namespace Quorel::Core::Sequencer
