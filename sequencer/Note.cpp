#include "sequencer/Note.h"

#include "sequencer/NoteKeys.h"

namespace Quorel::Core::Sequencer
{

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
    if (const auto* storedUid = data.find (NoteKeys::uid))
    {
        const auto* uid = std::get_if<unsigned int> (storedUid);
        setId (uid != nullptr ? *uid : 0u);
    }

    key = data.get<unsigned char> (NoteKeys::noteKey, 0);
    velocity = data.get<unsigned char> (NoteKeys::noteVelocity, 0);
    TimeInterval::deserialize (data);
}

} // namespace Quorel::Core::Sequencer
