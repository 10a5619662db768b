#pragma once

#include "sequencer/notes/TransformedNote.h"

#include <cstdint>
#include <vector>

namespace Quorel::Core::Sequencer
{
/** Stable sort by start, then by key; descending reverses that order. */
void sortNotes (std::vector<TransformedNote>& notes, bool descending = false);

/** Sorts, then keeps only the first of the notes that share a start and a pitch. */
void sortAndDedupeNotes (std::vector<TransformedNote>& notes);

/** Ends each note where the next note of its pitch (later in the list) begins. Without legato a note
    is only ever shortened.
*/
void trimNotesToNextSamePitch (std::vector<TransformedNote>& notes, bool legato);

/** Runs of consecutive notes that share one live chord; no groups at all when a run would start at a
    note without a live chord.
*/
std::vector<std::vector<TransformedNote>> groupTransformedNotesByChord (const std::vector<TransformedNote>& notes);

/** True when other ends later than note. */
bool endsAfter (const TransformedNote& note, const TransformedNote& other);

bool containsPitch (const std::vector<TransformedNote>& notes, std::uint8_t pitch);

} // namespace Quorel::Core::Sequencer
