#pragma once

#include "sequencer/document/Serializable.h"

namespace Quorel::Core::Sequencer
{

/** A start and a length on the timeline, in ticks (960 per quarter note). Also the placement of
    a clip on a track.
*/
class TimeInterval : public Serializable
{
public:
    TimeInterval() = default;
    TimeInterval (double startTicks, double lengthTicks) noexcept : start (startTicks), length (lengthTicks) {}

    TimeInterval (const TimeInterval&) = default;
    TimeInterval& operator= (const TimeInterval&) = default;
    ~TimeInterval() override = default;

    /** Writes "timeStart" and "timeLength" as doubles. */
    SerializedData serialize() const override;

    /** Reads each key when it holds a double, else 0.0; nothing to link. */
    std::function<void()> deserialize (const SerializedData& data) override;

    double start = 0.0;

    /** A chord sequence uses -1 for a note that lasts the whole clip. */
    double length = 0.0;
};

} // namespace Quorel::Core::Sequencer
