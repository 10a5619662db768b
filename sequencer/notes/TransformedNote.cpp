/*
 * Derives a playable note from a stored one and defines how derived notes are assigned and
 * serialized.
 */
#include "sequencer/notes/TransformedNote.h"

#include "sequencer/notes/Note.h"

namespace Quorel::Core::Sequencer
{

TransformedNote::TransformedNote (const Note& source, bool fromChord) :
    TimeInterval (source.start, source.length), sourceUid (source.getId()), key (source.key),
    velocity (source.velocity), fromChordSequence (fromChord), chord (source.chord)
{
}

// Declaring the copy operations suppresses the implicit moves, so a moved note is assigned here
// too. A new field must be added by hand, or assignment will leave it behind.
TransformedNote& TransformedNote::operator= (const TransformedNote& other)
{
    TimeInterval::operator= (other);
    sourceUid = other.sourceUid;
    key = other.key;
    velocity = other.velocity;
    repeat = other.repeat;
    beforeGroupEnd = other.beforeGroupEnd;
    chord = other.chord;
    return *this;
}

SerializedData TransformedNote::serialize() const { return {}; }

std::function<void()> TransformedNote::deserialize (const SerializedData&)
{
    return [] {};
}

} // namespace Quorel::Core::Sequencer
