/*
 * Checks the helpers that sort, trim, group and query lists of notes, and the seeded random
 * generator. The list tests build short lists with the fixture's notesOf from start, length, pitch
 * and velocity, run a helper and read back keys, velocities or lengths. The sorting test keeps
 * working on one list, so each step starts from the order the step before it left.
 */
#include "tests/transforms/TransformsFixture.h"

#include "transforms/core/NoteListHelpers.h"
#include "transforms/core/NoteSeededRandom.h"

namespace Quorel::Core::Sequencer::Testing
{
namespace
{
using NoteListHelpersTest = TransformsFixture;

TEST_F (NoteListHelpersTest, SortsAreStableAndDedupeKeepsTheFirstOfEachStartAndPitch)
{
    // The order is start first, then pitch. Velocities number the notes 1 to 4 as given, which
    // tells apart the two that share start 0 and pitch 60.
    auto notes = notesOf ({{0, 100, 64, 1}, {0, 100, 60, 2}, {0, 200, 60, 3}, {-10, 5, 70, 4}});

    sortNotes (notes);
    EXPECT_EQ (keysOf (notes), (std::vector<int> {70, 60, 60, 64}));
    EXPECT_EQ (notes[1].velocity, 2) << "stable";

    sortNotes (notes, true);
    EXPECT_EQ (keysOf (notes), (std::vector<int> {64, 60, 60, 70}));
    EXPECT_EQ (notes[1].velocity, 3) << "equal notes end up reversed";

    // The input is now the reversed list, with velocity 3 ahead of 2. The stable sort keeps them
    // that way, so 3 survives here; from the first order it would have been 2.
    sortAndDedupeNotes (notes);
    EXPECT_EQ (keysOf (notes), (std::vector<int> {70, 60, 64}));
    EXPECT_EQ (notes[1].velocity, 3) << "the first of the run in list order stays";
}

TEST_F (NoteListHelpersTest, TrimEndsNotesAtTheNextNoteOfTheirPitch)
{
    struct Case
    {
        std::vector<NoteSpec> notes;
        bool legato;
        std::vector<double> lengths;
    };

    // A next note must start later: two notes at 0 keep their lengths even with legato. Legato
    // also stretches, here 240 to 960, while a last note has no successor and stays at 240.
    const std::vector<Case> cases = {
        {{{0, 960}, {480, 960}}, false, {480, 960}},         {{{0, 240}, {960, 240}}, false, {240, 240}},
        {{{0, 240}, {960, 240}}, true, {960, 240}},          {{{0, 960}, {0, 480}}, true, {960, 480}},
        {{{0, 960, 60}, {480, 960, 62}}, false, {960, 960}},
    };

    for (const auto& testCase : cases)
    {
        auto notes = notesOf (testCase.notes);
        trimNotesToNextSamePitch (notes, testCase.legato);
        EXPECT_EQ (lengthsOf (notes), testCase.lengths);
    }
}

TEST_F (NoteListHelpersTest, GroupsFollowTheChordLinksAndANoteWithoutOneGivesNone)
{
    auto c = std::make_shared<Chord> (std::vector<std::uint8_t> {60, 64, 67});
    auto f = std::make_shared<Chord> (std::vector<std::uint8_t> {65, 69, 72});
    auto notes = notesOf ({{0, 960}, {0, 960, 64}}, c);
    const auto second = notesOf ({{960, 960, 65}}, f);
    const auto third = notesOf ({{1920, 960, 67}}, c);
    notes.insert (notes.end(), second.begin(), second.end());
    notes.insert (notes.end(), third.begin(), third.end());

    // A group is a run of neighbours with the same chord: c, f, c gives three, so the returning c
    // does not join the first group.
    const auto groups = groupTransformedNotesByChord (notes);
    ASSERT_EQ (groups.size(), 3u);
    EXPECT_EQ (groups[0].size(), 2u);
    EXPECT_EQ (keysOf (groups[2]), std::vector<int> {67});

    notes.push_back (notesOf ({{2880, 960}}).front());
    EXPECT_TRUE (groupTransformedNotesByChord (notes).empty());
    EXPECT_TRUE (groupTransformedNotesByChord ({}).empty());

    EXPECT_TRUE (containsPitch (notes, 65));
    EXPECT_FALSE (containsPitch (notes, 66));
    // The second argument is the one that must end later: ends of 960 and 1920 give true, 960 and
    // 960 give false.
    EXPECT_TRUE (endsAfter (notes[0], notes[2]));
    EXPECT_FALSE (endsAfter (notes[0], notes[1]));
}

TEST_F (NoteListHelpersTest, SeededRandomRepeatsItselfAndStaysInRange)
{
    NoteSeededRandom first (12345), second (12345), other (12346);
    const auto value = first.next();
    EXPECT_EQ (value, second.next());
    EXPECT_NE (value, other.next());

    // The generator's output for seed 0 after its 20 warm-up draws.
    NoteSeededRandom zero (0);
    EXPECT_EQ (zero.next(), 0x4b39c42db38fcdf5ull);
    EXPECT_EQ (zero.next(), 0xaee2c9e919833f29ull);

    NoteSeededRandom ranged (7);

    for (int i = 0; i < 1000; ++i)
    {
        const auto unit = ranged.nextUnitFloat();
        EXPECT_GE (unit, 0.0f);
        EXPECT_LT (unit, 1.0f);
        EXPECT_LT (ranged.nextIndex (5), 5u);
    }
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
