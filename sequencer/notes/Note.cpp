#include "sequencer/notes/Note.h"

#include "sequencer/notes/NoteKeys.h"

namespace Quorel::Core::Sequencer
{
namespace
{
template <typename T>
T get (const SerializedData::Value& value)
{
    const auto* typed = std::get_if<T> (&value);
    return typed != nullptr ? *typed : T {};
}
} // namespace

Note::Note (unsigned int uid, double startTicks, double lengthTicks, std::uint8_t noteKey,
            std::uint8_t noteVelocity) noexcept :
    TimeInterval (startTicks, lengthTicks),
    UidOwner<unsigned int> (uid), key (noteKey), velocity (noteVelocity)
{
}

SerializedData Note::serialize() const
{
    // The interval's two keys go in as merging its own document would add them (the later key
    // first): the order of insertion decides the order of the stored bytes.
    SerializedData data;
    data.reserveCapacity (5);
    data.set (NoteKeys::uid, getId());
    data.set (NoteKeys::noteKey, static_cast<unsigned char> (key));
    data.set (NoteKeys::noteVelocity, static_cast<unsigned char> (velocity));
    data.set (NoteKeys::timeLength, length);
    data.set (NoteKeys::timeStart, start);
    return data;
}

std::function<void()> Note::deserialize (const SerializedData& data)
{
    readFields (data);
    return [] {};
}

void Note::readFields (const SerializedData& data)
{
    // One pass over the entries instead of a lookup per key: keys are unique in a document, so
    // each field still takes the value of its key when that holds the field's type, else 0.
    key = 0;
    velocity = 0;
    start = 0.0;
    length = 0.0;

    for (const auto& [name, value] : data)
    {
        if (name == std::string_view (NoteKeys::uid))
        {
            const auto* uid = std::get_if<unsigned int> (&value);
            setId (uid != nullptr ? *uid : 0u);
        }
        else if (name == std::string_view (NoteKeys::noteKey))
        {
            key = get<unsigned char> (value);
        }
        else if (name == std::string_view (NoteKeys::noteVelocity))
        {
            velocity = get<unsigned char> (value);
        }
        else if (name == std::string_view (NoteKeys::timeStart))
        {
            start = get<double> (value);
        }
        else if (name == std::string_view (NoteKeys::timeLength))
        {
            length = get<double> (value);
        }
    }
}

} // namespace Quorel::Core::Sequencer
