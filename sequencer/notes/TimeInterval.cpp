/*
 * Loading overwrites both fields, so a key that is absent turns the old value into 0.0 instead of
 * keeping it, and the returned link step does nothing.
 */
#include "sequencer/notes/TimeInterval.h"

#include "sequencer/notes/NoteKeys.h"

namespace Quorel::Core::Sequencer
{

SerializedData TimeInterval::serialize() const
{
    SerializedData data;
    data.set (NoteKeys::timeStart, start);
    data.set (NoteKeys::timeLength, length);
    return data;
}

std::function<void()> TimeInterval::deserialize (const SerializedData& data)
{
    start = data.get<double> (NoteKeys::timeStart, 0.0);
    length = data.get<double> (NoteKeys::timeLength, 0.0);
    return [] {};
}

} // namespace Quorel::Core::Sequencer
