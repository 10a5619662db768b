#pragma once

#include "sequencer/notes/TimeInterval.h"

#include <cstdint>
#include <memory>

namespace Quorel::Core::Sequencer
{

class Chord;
class Note;

/** A note derived from a Note for playback and display; transforms rewrite vectors of them in
    place. Never stored: derived again after loading.
*/
class TransformedNote : public TimeInterval
{
public:
    TransformedNote() = default;

    /** Derives from a note: times, key, velocity and chord copied, sourceUid the note's uid. */
    TransformedNote (const Note& source, bool fromChord);

    /** Copies every field. */
    TransformedNote (const TransformedNote&) = default;

    /** Copies every field except fromChordSequence, which the target keeps. */
    TransformedNote& operator= (const TransformedNote& other);

    ~TransformedNote() override = default;

    /** An empty document. */
    SerializedData serialize() const override;

    /** Reads nothing. */
    std::function<void()> deserialize (const SerializedData& data) override;

    /** Uid of the Note it was derived from. */
    std::uint32_t sourceUid = 0;
    std::uint8_t key = 0;
    std::uint8_t velocity = 0;

    /** Set when the note stands for a chord note. */
    bool fromChordSequence = false;

    /** Produced by a repeated pass of a pattern. */
    bool repeat = false;

    /** Starts before the end of its pattern group. */
    bool beforeGroupEnd = false;

    /** Copied from the source note; transforms group notes by it. */
    std::weak_ptr<Chord> chord;
};

} // namespace Quorel::Core::Sequencer
