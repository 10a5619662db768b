/*
 * Loads guitar chord positions from JSON and checks what a lookup by root and chord type returns.
 * The fixture loads the built-in table once; its tests compare single shapes by hand and then walk
 * all the rows over the twelve roots, working the sounding notes out from the string tuning. The
 * last test feeds a small handmade table to a library of its own, to show how damaged input is
 * treated.
 */
#include "theory/content/ChordPositionLibrary.h"

#include "QuorelData.h"
#include "theory/core/ChordTypeData.h"
#include "theory/core/NotesData.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using namespace Quorel::Core;
using namespace Quorel::Core::Data;

// Written with dashes, as the table's suffix_uuid is; the tests take them out before building a
// juce::Uuid.
constexpr const char* majUuid = "0e11ef88-c67d-4285-9b2b-b8b232386842";

std::unique_ptr<juce::InputStream> builtInTable()
{
    // The false leaves the embedded data uncopied, which works because it lives as long as the
    // program.
    return std::make_unique<juce::MemoryInputStream> (QuorelData::guitar_positions_json,
                                                      (size_t) QuorelData::guitar_positions_jsonSize, false);
}

// Pitch classes count semitones up from C: 0 is C, 4 is E and 7 is G.
juce::Uuid rootUuid (int pitchClass)
{
    return MusicTheory::NotesData::loadBuiltIn().getNoteByPitchClass (pitchClass)->uuid;
}

// The library is static, so the table is parsed once for the suite. The tests share it and must go
// on only reading from it.
class BuiltInPositions : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        library = std::make_unique<ChordPositionLibrary>();
        library->loadFromStream (builtInTable());
    }

    static void TearDownTestSuite() { library.reset(); }

    static inline std::unique_ptr<ChordPositionLibrary> library;
};

// Frets run from the lowest string to the highest, with -1 for a string that is not played. The
// first shape sounds 45+3, 50+2, 55, 59+1 and 64, which is C E G C E. In the three higher shapes
// startFret is one below the lowest fret: 3 gives 2 and 8 gives 7.
TEST_F (BuiltInPositions, CMajorHasTheFourShapesThatFitTheNeck)
{
    const auto positions =
        library->getPositions (rootUuid (0), juce::Uuid (juce::String (majUuid).removeCharacters ("-")));
    ASSERT_EQ (positions.size(), 4u);

    EXPECT_EQ (positions[0]->frets, (std::vector<int> {-1, 3, 2, 0, 1, 0}));
    EXPECT_EQ (positions[0]->startFret, 1);
    EXPECT_EQ (positions[1]->frets, (std::vector<int> {-1, 3, 5, 5, 5, 3}));
    EXPECT_EQ (positions[1]->startFret, 2);
    EXPECT_EQ (positions[1]->barres, (std::vector<int> {-1, 3, 3, 3, 3, 3}));
    EXPECT_EQ (positions[2]->frets, (std::vector<int> {8, 10, 10, 9, 8, 8}));
    EXPECT_EQ (positions[2]->startFret, 7);
    EXPECT_EQ (positions[2]->barres, (std::vector<int> {8, 8, 8, 8, 8, 8}));
    EXPECT_EQ (positions[3]->frets, (std::vector<int> {-1, -1, 10, 9, 8, 8}));
    EXPECT_EQ (positions[3]->startFret, 7);
}

TEST_F (BuiltInPositions, FixedShapesStayOnTheirOwnRoot)
{
    const juce::Uuid maj (juce::String (majUuid).removeCharacters ("-"));
    const auto g = library->getPositions (rootUuid (7), maj);

    // A shape that is not transposable relies on open strings, here three of them, so moving it to
    // another root would change the chord.
    const auto fixed = std::find_if (g.begin(), g.end(), [] (const auto& p) { return !p->transposable; });
    ASSERT_NE (fixed, g.end());
    EXPECT_EQ ((*fixed)->frets, (std::vector<int> {3, 2, 0, 0, 0, 3}));
    EXPECT_EQ ((*fixed)->startFret, 1);

    // A default juce::Uuid is a newly generated id, not a null one, so it stands for a root or
    // type that the library has never seen.
    EXPECT_TRUE (library->getPositions (juce::Uuid(), maj).empty());
    EXPECT_TRUE (library->getPositions (rootUuid (0), juce::Uuid()).empty());
}

TEST_F (BuiltInPositions, EveryShapePlaysOnlyTheChordsTonesWithTheRootOnItsTonicString)
{
    auto& types = MusicTheory::ChordTypeData::loadBuiltIn();
    auto& notes = MusicTheory::NotesData::loadBuiltIn();
    // MIDI notes of the open strings in standard tuning, lowest first.
    static constexpr int openStrings[] {40, 45, 50, 55, 59, 64};

    const auto table = juce::JSON::parse (QuorelData::guitar_positions_json);
    // This also guards the loop: a table that failed to parse has size 0 and stops here, before
    // getArray is dereferenced.
    ASSERT_EQ (table.size(), 63);

    int numTypes = 0, numShapes = 0;

    for (const auto& entry : *table.getArray())
    {
        const auto typeUuid = juce::Uuid (entry["suffix_uuid"].toString().removeCharacters ("-"));
        const auto type = std::find_if (types.getChordTypes().begin(), types.getChordTypes().end(),
                                        [&] (const auto& t) { return t->uuid == typeUuid; });
        ASSERT_NE (type, types.getChordTypes().end()) << entry["suffix_uuid"].toString();
        ++numTypes;
        numShapes += entry["positions"].size();

        // Intervals are folded into one octave, so a ninth of 14 is stored as 2 and matches in
        // whichever octave a string plays it.
        std::set<int> typeTones;
        for (const auto interval : (*type)->getIntervals())
            typeTones.insert (interval % 12);

        for (int pitchClass = 0; pitchClass < 12; ++pitchClass)
        {
            for (const auto& position : library->getPositions (notes.getNoteByPitchClass (pitchClass)->uuid, typeUuid))
            {
                SCOPED_TRACE ((*type)->name + " on " + juce::String (pitchClass));
                // An assertion because the lines below index frets by tonicString and by six
                // strings, which needs a valid position.
                ASSERT_TRUE (position->isValidFor (*library->getInstrument()));
                // tonicString counts from 1. String 2 at fret 3 gives 45 + 3 = 48, and 48 % 12 =
                // 0, so the root is C.
                EXPECT_EQ (
                    (openStrings[position->tonicString - 1] + position->frets[(size_t) position->tonicString - 1]) % 12,
                    pitchClass);

                for (size_t string = 0; string < 6; ++string)
                {
                    if (position->frets[string] >= 0)
                    {
                        // The distance of the sounding note from the root, folded into one octave.
                        // String 3 at fret 2 over C gives 50 + 2 - 0 + 120 = 172, and 172 % 12 =
                        // 4, the major third.
                        EXPECT_EQ (
                            typeTones.count ((openStrings[string] + position->frets[string] - pitchClass + 120) % 12),
                            1u)
                            << "string " << string + 1;
                    }
                }
            }
        }
    }

    EXPECT_EQ (numTypes, 63);
    // Counts the rows of the table, not the positions found for the twelve roots.
    EXPECT_EQ (numShapes, 200);
}

// Unlike builtInTable this copies the text, because the string passed in may be a temporary that
// dies before the stream does.
std::unique_ptr<juce::InputStream> tableOf (const juce::String& json)
{
    return std::make_unique<juce::MemoryInputStream> (json.toRawUTF8(), json.getNumBytesAsUTF8(), true);
}

TEST (ChordPositionLibrary, DamagedRowsAreSkipped)
{
    const juce::String row = R"({"frets": [FRETS], "fingers": [1, 3, 4, 2, 1, 1], "openFingers": [-1, 2, 3, 1, -1, -1],
        "barres": [0, 0, 0, 0, 0, 0], "tonicString": 1, "transposable": true,
        "position_uuid": "fa90bccb-e594-487e-afb2-b70ea30a5718"})";

    // Four rows differing in their frets alone: a good one, one with 2.0 where an integer belongs,
    // one with five frets, and one that mutes string 5 while its finger entry remains. Just the
    // first may survive, without costing the rest of the table.
    const auto table = "[{\"suffix_uuid\": \"" + juce::String (majUuid) + "\", \"positions\": ["
                       + row.replace ("FRETS", "0, 2, 2, 1, 0, 0") + ", " + row.replace ("FRETS", "0, 2.0, 2, 1, 0, 0")
                       + ", " + row.replace ("FRETS", "0, 2, 2, 1, 0") + ", "
                       + row.replace ("FRETS", "0, 2, 2, 1, -1, 0") + "]}]";

    ChordPositionLibrary library;
    library.loadFromStream (tableOf (table));

    const juce::Uuid maj (juce::String (majUuid).removeCharacters ("-"));
    EXPECT_EQ (library.getPositions (rootUuid (4), maj).size(), 1u);
    EXPECT_EQ (library.getPositions (rootUuid (4), maj)[0]->frets, (std::vector<int> {0, 2, 2, 1, 0, 0}));

    // Loading replaces the earlier content even when the new text is no table, so the shape found
    // above is gone.
    library.loadFromStream (tableOf ("{\"not\": \"an array\"}"));
    EXPECT_TRUE (library.getPositions (rootUuid (4), maj).empty());
}

} // namespace
