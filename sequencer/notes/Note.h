#pragma once

#include "sequencer/UidOwner.h"
#include "sequencer/notes/TimeInterval.h"

#include <cstdint>
#include <memory>

namespace Quorel::Core::Sequencer
{

class Chord;

/** A note the user or a generator wrote, held by shared pointer in its note sequence. */
class Note : public TimeInterval, public UidOwner<unsigned int>
{
public:
    /** A note for loading: every field zero. */
    Note() = default;

    Note (unsigned int uid, double startTicks, double lengthTicks, std::uint8_t noteKey,
          std::uint8_t noteVelocity) noexcept;

    /** Copies every field, so the copy refers to the same chord. */
    Note (const Note&) = default;
    Note& operator= (const Note&) = default;
    ~Note() override = default;

    /** Writes "uid", "noteKey", "noteVelocity", "timeStart" and "timeLength". */
    SerializedData serialize() const override;

    /** Reads the five keys, each only as its own alternative (else 0); an absent "uid" leaves
        the uid unchanged.
    */
    std::function<void()> deserialize (const SerializedData& data) override;

    /** What deserialize reads; a note has nothing to link. */
    void readFields (const SerializedData& data);

    /** MIDI note number; arithmetic on it wraps on 8 bits. */
    std::uint8_t key = 0;
    std::uint8_t velocity = 0;

    /** The chord value this note belongs to; never written to documents. */
    std::weak_ptr<Chord> chord;
};

} // namespace Quorel::Core::Sequencer
