#include "theory/core/ChordSearch.h"
#include "theory/core/ChordTypeData.h"
#include "theory/core/ChordsData.h"
#include "theory/core/NotesData.h"

#include <gtest/gtest.h>

namespace Quorel::Core::MusicTheory
{
namespace
{

class ChordSearchTest : public ::testing::Test
{
protected:
    // The search sets the octave on the library's own chords; later tests expect them at the default.
    void TearDown() override
    {
        for (const auto& entry : library.getRootIndex())
            for (const auto& chord : entry.second)
                chord->setOctave (Chord::defaultOctave);
    }

    /** "C#/Db min7": the root's name and the type's, which the display name need not be. */
    static juce::String symbolOf (const ChordPtr& chord)
    {
        return chord->getRoot()->name + " " + chord->getType()->name;
    }

    static juce::StringArray symbolsOf (const std::vector<ChordPtr>& chords)
    {
        juce::StringArray symbols;

        for (const auto& chord : chords)
            symbols.add (symbolOf (chord));

        return symbols;
    }

    const ChordsData& library = *ChordsData::getInstance();
    const NotesData& notes = *NotesData::getInstance();
};

TEST_F (ChordSearchTest, ARootAloneGivesEveryChordOfThatRootPastTheMaximum)
{
    const auto dFlat = notes.getNoteByName ("C#/Db");
    const auto& libraryChords = library.getRootIndex().at (dFlat);
    ASSERT_GT (libraryChords.size(), 50u);

    for (const auto* query : {"Db", "C#", "db", "c#"})
    {
        SCOPED_TRACE (query);
        EXPECT_EQ (searchChordsByText (query, 50, 2), libraryChords) << "the library's own chords, in its order";
    }
}

TEST_F (ChordSearchTest, ATypeAloneGivesOneChordPerRootInRootIndexOrderUpToTheMaximum)
{
    juce::StringArray everyRoot;

    for (const auto& entry : library.getRootIndex())
        everyRoot.add (entry.first->name + " dim #5");

    EXPECT_EQ (symbolsOf (searchChordsByText ("dim #5", 50, 2)), everyRoot);

    everyRoot.removeRange (5, everyRoot.size());
    EXPECT_EQ (symbolsOf (searchChordsByText ("dim #5", 5, 2)), everyRoot);

    // Several matching types: each root gives one chord per type, in the parser's order, and the
    // walk stops inside the first root once the maximum is reached.
    const auto types = ChordTypeData::getInstance()->parseChordQuery ("min").types;
    ASSERT_GT (types.size(), 10u);
    const auto found = searchChordsByText ("min", 10, 2);
    ASSERT_EQ (found.size(), 10u);

    const auto firstRoot = library.getRootIndex().begin()->first;

    for (size_t i = 0; i < found.size(); ++i)
    {
        EXPECT_EQ (found[i]->getRoot(), firstRoot);
        EXPECT_EQ (found[i]->getType()->name, types[i]->name);
    }
}

// What a user types into the search field, and the chord the list then starts with.
TEST_F (ChordSearchTest, TypedQueriesStartWithTheChordMeant)
{
    struct Case
    {
        const char* query;
        const char* first; // empty: nothing found
        size_t count;
    };

    static constexpr Case cases[] {
        {"Cm7", "C min7", 11},
        {"cm7", "C min7", 11},
        {"CM7", "C maj7", 25},
        {"c MAJ7", "C maj7", 25},
        {" C  min ", "C min", 50},
        {"Cmaj 7", "C maj7", 25},
        {"Cm7b5", "C min7(b5)", 2},
        {"Cmin7b5", "C min7(b5)", 2},
        {"cmaj7b5", "C maj7(b5)", 3},
        {"Co7", "C dim7", 4},
        {"C+", "C aug", 6},
        {"G7sus4", "G 7(sus4)", 2},
        {"E7 #9", "E 7 #9", 1},
        {"am", "A min", 50},
        {"aM", "A maj", 50},
        // Enharmonic spellings name the same root.
        {"c#m7", "C#/Db min7", 11},
        {"dbm7", "C#/Db min7", 11},
        {"Db7", "C#/Db 7", 31},
        {"G#7", "G#/Ab 7", 31},
        {"ab7", "G#/Ab 7", 31},
        {"A#dim", "A#/Bb dim", 18},
        {"bbdim", "A#/Bb dim", 18},
        {"gbsus2", "F#/Gb sus2", 2},
        // "dim7" starts like a D root: read as a type, it gives one chord per root from the first.
        {"dim7", "C dim7", 48},
        {"Ddim7", "D dim7", 4},
        // White keys are spelled only by their letter, so "Cb" names no root.
        {"Cbmaj", "", 0},
        {"E#", "", 0},
        {"Hmaj", "", 0},
        {"Cmj7", "", 0},
        {"", "", 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.query);
        const auto found = searchChordsByText (c.query, 50, 2);
        ASSERT_EQ (found.size(), c.count);

        if (!found.empty())
        {
            EXPECT_EQ (symbolOf (found.front()), c.first);
        }
    }
}

TEST_F (ChordSearchTest, TheOctaveIsSetOnTheSharedLibraryChord)
{
    const auto cMinor7 = searchChordsByText ("Cm7", 1, 4).front();
    const auto& heldElsewhere = library.getRootIndex().at (notes.getNoteByName ("C"));
    const auto same = std::find (heldElsewhere.begin(), heldElsewhere.end(), cMinor7);
    ASSERT_NE (same, heldElsewhere.end());

    EXPECT_EQ ((*same)->getOctave(), 4);
    EXPECT_EQ ((*same)->getMidiNotes(), (std::vector<int> {72, 75, 79, 82}));

    searchChordsByText ("Cm7", 1, 2);
    EXPECT_EQ ((*same)->getMidiNotes(), (std::vector<int> {48, 51, 55, 58}));
}

} // namespace
} // namespace Quorel::Core::MusicTheory
