/*
 * Checks the row of third-related chords around a given chord: a minor and a major triad on each
 * of four roots, compared as text.
 */
#include "state/rows/MediantRows.h"

#include "tests/state/rows/RowText.h"

#include "theory/core/ChordsData.h"

#include <gtest/gtest.h>

namespace Quorel::State
{
namespace
{
using Testing::rowText;

TEST (MediantRowsTest, Mediants)
{
    struct Row
    {
        const char* root;
        const char* type;
        const char* expected;
    };
    // The roots lie 8, 9, 3 and 4 semitones above the given one. From F, at 5, 8 more gives 13,
    // which is C# in the next octave, hence @4, while 3 more gives G# and stays at @3.
    const Row rows[] = {
        {"C", "maj", "G# min@3, G# maj@3, A min@3, A maj@3, D# min@3, D# maj@3, E min@3, E maj@3"},
        {"C", "min", "G# min@3, G# maj@3, A min@3, A maj@3, D# min@3, D# maj@3, E min@3, E maj@3"},
        {"F", "7", "C# min@4, C# maj@4, D min@4, D maj@4, G# min@3, G# maj@3, A min@3, A maj@3"},
    };
    const auto& library = *Core::MusicTheory::ChordsData::getInstance();
    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::string (row.root) + " " + row.type);
        const auto chord = library.getChordByName (row.root, row.type);
        ASSERT_NE (chord, nullptr);
        const auto mediants = MediantRows::getMediants (chord, 3);
        EXPECT_EQ (rowText (mediants), row.expected);
        for (const auto& mediant : mediants)
            EXPECT_NE (mediant, chord);
    }
    // No chord and the rest chord both give an empty row.
    EXPECT_TRUE (MediantRows::getMediants (nullptr, 3).empty());
    EXPECT_TRUE (MediantRows::getMediants (library.getRestChord(), 3).empty());
}

} // namespace
} // namespace Quorel::State
