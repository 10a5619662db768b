/*
 * Checks how a transformed note takes its state from a source note. Construction copies the fields
 * and the chord link, assignment leaves one flag of the target alone, and the serialization pair
 * neither writes nor reads anything.
 */
#include "sequencer/notes/TransformedNote.h"
#include "sequencer/notes/Chord.h"
#include "sequencer/notes/Note.h"

#include <gtest/gtest.h>

namespace Quorel::Core::Sequencer
{

namespace
{

TEST (TransformedNoteTest, DerivesFromItsNote)
{
    auto chord = std::make_shared<Chord> (std::vector<std::uint8_t> {60, 64, 67});
    Note note (12, 960.0, 480.0, 64, 90);
    // The local shared_ptr owns the chord for the whole test. The note is read back through
    // lock(), so it does not itself keep the chord alive.
    note.chord = chord;

    const TransformedNote derived (note, true);
    EXPECT_EQ (derived.sourceUid, 12u);
    EXPECT_EQ (derived.start, 960.0);
    EXPECT_EQ (derived.length, 480.0);
    EXPECT_EQ (derived.key, 64);
    EXPECT_EQ (derived.velocity, 90);
    EXPECT_TRUE (derived.fromChordSequence);
    EXPECT_FALSE (derived.repeat);
    EXPECT_FALSE (derived.beforeGroupEnd);
    EXPECT_EQ (derived.chord.lock(), chord);

    // Copies refer to the same chord.
    const Note copy (note);
    EXPECT_EQ (copy.chord.lock(), chord);
}

TEST (TransformedNoteTest, AssignmentKeepsTheTargetsChordFlagButConstructionCopiesIt)
{
    TransformedNote source (Note (1, 0.0, 240.0, 60, 100), true);
    source.repeat = true;

    const TransformedNote constructed (source);
    EXPECT_TRUE (constructed.fromChordSequence);

    // Uid, start, length and flag all differ from the source, so a value seen after the assignment
    // shows whether that field was copied.
    TransformedNote assigned (Note (2, 5.0, 5.0, 1, 1), false);
    assigned = source;
    EXPECT_FALSE (assigned.fromChordSequence);
    EXPECT_EQ (assigned.sourceUid, 1u);
    EXPECT_EQ (assigned.length, 240.0);
    EXPECT_TRUE (assigned.repeat);
}

TEST (TransformedNoteTest, IsNeverStored)
{
    TransformedNote note (Note (1, 10.0, 20.0, 60, 100), false);
    EXPECT_TRUE (note.serialize().empty());

    // deserialize returns a callable, which the trailing parentheses run at once; even that second
    // stage must leave the note as it was.
    note.deserialize (Note (9, 99.0, 99.0, 9, 9).serialize())();
    EXPECT_EQ (note.sourceUid, 1u);
    EXPECT_EQ (note.start, 10.0);
}

} // namespace
} // namespace Quorel::Core::Sequencer
