#include "sequencer/document/BinaryArchiveWriter.h"

#include "sequencer/document/UuidText.h"

#include <type_traits>

namespace Quorel::Core::Sequencer
{

bool BinaryArchiveWriter::append (std::string& out, const SerializedData& document)
{
    const auto sizeBefore = out.size();
    BinaryArchiveWriter writer (out);

    if (writer.writeDocument (document))
        return true;

    out.resize (sizeBefore);
    return false;
}

bool BinaryArchiveWriter::writeDocument (const SerializedData& document)
{
    if (++depth > SerializedData::maxNestingDepth)
        return false;

    putCount (document.size());

    for (const auto& [key, value] : document)
    {
        putCount (key.size());
        out.append (key);

        if (!writeValue (value))
            return false;
    }

    --depth;
    return true;
}

bool BinaryArchiveWriter::writeValue (const SerializedData::Value& value)
{
    putRaw (static_cast<int32_t> (value.index()));

    return std::visit (
        [this] (const auto& payload)
        {
            using T = std::decay_t<decltype (payload)>;

            if constexpr (std::is_same_v<T, std::monostate>)
            {
            }
            else if constexpr (std::is_same_v<T, bool>)
            {
                putRaw (static_cast<unsigned char> (payload ? 1 : 0));
            }
            else if constexpr (std::is_arithmetic_v<T>)
            {
                putRaw (payload);
            }
            else if constexpr (std::is_same_v<T, std::string>)
            {
                putCount (payload.size());
                out.append (payload);
            }
            else if constexpr (std::is_same_v<T, SerializedData>)
            {
                return writeDocument (payload);
            }
            else if constexpr (std::is_same_v<T, std::vector<SerializedData>>)
            {
                putCount (payload.size());

                for (const auto& document : payload)
                    if (!writeDocument (document))
                        return false;
            }
            else if constexpr (std::is_same_v<T, juce::Uuid>)
            {
                putCount (UuidText::length);
                UuidText::append (out, payload);
            }
            else if constexpr (std::is_same_v<T, SerializedData::Bytes16>)
            {
                out.append (reinterpret_cast<const char*> (payload.data()), payload.size());
            }
            else
            {
                putCount (payload.size());
                out.append (reinterpret_cast<const char*> (payload.data()),
                            payload.size() * sizeof (typename T::value_type));
            }

            return true;
        },
        value);
}

} // namespace Quorel::Core::Sequencer
