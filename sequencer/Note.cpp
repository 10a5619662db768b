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
    SerializedData data;
    data.set (NoteKeys::uid, getId());
    data.set (NoteKeys::noteKey, static_cast<unsigned char> (key));
    data.set (NoteKeys::noteVelocity, static_cast<unsigned char> (velocity));
    data.merge (TimeInterval::serialize());
    return data;
}

std::function<void()> Note::deserialize (const SerializedData& data)
{
    if (data.contains (NoteKeys::uid))
        setId (data.get<unsigned int> (NoteKeys::uid, 0u));

    key = data.get<unsigned char> (NoteKeys::noteKey, 0);
    velocity = data.get<unsigned char> (NoteKeys::noteVelocity, 0);
    TimeInterval::deserialize (data);
    return [] {};
}

} // namespace Quorel::Core::Sequencer
