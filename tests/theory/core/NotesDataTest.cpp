/*
 * Checks the built-in table of twelve notes, its lookups by pitch class, name and uuid, the
 * spelling and interval arithmetic of a note, and the JSON loader behind the table. The fixture
 * tests share the one table that loadBuiltIn returns. Loader behaviour on bad input is tested on
 * local NotesData objects, because a table that has loaded once ignores further documents.
 */
#include "theory/core/NotesData.h"

#include <gtest/gtest.h>

namespace Quorel::Core::MusicTheory
{
namespace
{
// The last argument makes the stream keep its own copy of the bytes, so it stays readable after a
// temporary json string is gone. The tests pass the new stream straight to loadFromStream and do
// not delete it themselves.
juce::MemoryInputStream* streamOf (const juce::String& json)
{
    return new juce::MemoryInputStream (json.toRawUTF8(), json.getNumBytesAsUTF8(), true);
}

class NotesDataTest : public ::testing::Test
{
protected:
    // A reference to the shared table, not a copy: a test that managed to change it would change
    // it for the tests that run after it.
    NotesData& table = NotesData::loadBuiltIn();

    NotesData::NotePtr note (const char* name) const { return table.getNoteByName (name); }
};

TEST_F (NotesDataTest, BuiltInTableHoldsTwelveNotesInPitchOrder)
{
    ASSERT_EQ (table.getNumNotes(), 12);

    static constexpr const char* names[] {"C",     "C#/Db", "D",     "D#/Eb", "E",     "F",
                                          "F#/Gb", "G",     "G#/Ab", "A",     "A#/Bb", "B"};

    for (int pitchClass = 0; pitchClass < 12; ++pitchClass)
    {
        SCOPED_TRACE (pitchClass);
        const auto found = table.getNoteByPitchClass (pitchClass);
        ASSERT_NE (found, nullptr);
        EXPECT_EQ (found->pitchClass, pitchClass);
        EXPECT_EQ (found->name, names[pitchClass]);
        // Naturals have a one-letter name and black keys a joined pair such as C#/Db, so the
        // length of the name gives the expected flag.
        EXPECT_EQ (found->isAccidental, found->name.length() > 1);
        EXPECT_EQ (table.getNoteByUuid (found->uuid), found);
        // The list is ordered by pitch class, so the pitch class also serves as the index and
        // leads to the same note object as the lookups.
        EXPECT_EQ (table.getNotes()[(size_t) pitchClass], found);
    }

    EXPECT_EQ (table.getNoteByPitchClass (0)->uuid.toDashedString(), "ad72b5cb-571e-401b-a882-a686c8bdaec6");
    EXPECT_EQ (table.getNoteByPitchClass (11)->flatName, "Cb");
}

TEST_F (NotesDataTest, NameLookupIsExactAndCoversOnlyTheTwentyTwoSpellings)
{
    EXPECT_EQ (note ("Db"), note ("C#"));
    EXPECT_EQ (note ("C#/Db"), note ("C#"));
    EXPECT_EQ (note ("Bb")->pitchClass, 10);

    // Cb is the stored flat name of B and is still no key. Lookup is case sensitive, and the empty
    // string finds nothing rather than the empty note.
    for (const auto* missing : {"B#", "Cb", "Dbb", "c", "db", "", "H"})
        EXPECT_EQ (note (missing), nullptr) << missing;

    int keys = 0;
    // Seven letters with three suffixes make 21 spellings, of which the four that respell a white
    // key are no keys, leaving 17. The five joined names such as C#/Db bring the total to 22.
    for (const auto* letter : {"C", "D", "E", "F", "G", "A", "B"})
        for (const auto* suffix : {"", "b", "#"})
            keys += note ((juce::String (letter) + suffix).toRawUTF8()) != nullptr ? 1 : 0;

    EXPECT_EQ (keys, 7 + 10); // naturals plus each black key's flat and sharp spelling
}

TEST_F (NotesDataTest, EmptyNoteIsReachableOnlyDirectly)
{
    const auto empty = table.getEmptyNote();
    ASSERT_NE (empty, nullptr);
    EXPECT_EQ (empty->pitchClass, -1);
    EXPECT_FALSE (empty->isAccidental);
    EXPECT_TRUE (empty->name.isEmpty());
    EXPECT_EQ (empty->uuid.toDashedString(), NotesData::emptyNoteUuid);

    // None of the lookups may hand out the empty note: its pitch class -1, its uuid and its empty
    // name all give null, so a caller can tell a failed lookup from a note.
    EXPECT_EQ (table.getNoteByPitchClass (-1), nullptr);
    EXPECT_EQ (table.getNoteByPitchClass (12), nullptr);
    EXPECT_EQ (table.getNoteByUuid (empty->uuid), nullptr);
    EXPECT_EQ (table.getNoteByName (""), nullptr);
    EXPECT_EQ (table.getNoteByUuid (juce::Uuid::null()), nullptr);
}

TEST_F (NotesDataTest, FlatAndSharpNamesKeepWhiteKeysPlain)
{
    // The stored flat name of a white key can be a respelling, as Cb is for B, but these getters
    // give a white key its plain letter.
    EXPECT_EQ (note ("G#/Ab")->getFlatName(), "Ab");
    EXPECT_EQ (note ("G#/Ab")->getSharpName(), "G#");
    EXPECT_EQ (note ("G")->getFlatName(), "G");
    EXPECT_EQ (note ("B")->getSharpName(), "B");
}

TEST_F (NotesDataTest, NameForLetter)
{
    struct Case
    {
        int pitchClass;
        const char* letter;
        const char* expected;
    };

    // The accidentals count the shortest signed way from the natural letter to the pitch class. 11
    // on C is one step down, hence Cb, and 0 on B is one step up, hence B#. The half octave goes
    // upward: 6 on C takes six sharps, while 7 on C is five steps down and takes five flats.
    static constexpr Case cases[] {
        {11, "C", "Cb"},     {0, "B", "B#"},     {3, "D", "D#"},  {3, "E", "Eb"},  {4, "E", "E"},
        {6, "C", "C######"}, {7, "C", "Cbbbbb"}, {0, "D", "Dbb"}, {9, "G", "G##"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pitchClass) + " on " + c.letter);
        EXPECT_EQ (table.getNoteByPitchClass (c.pitchClass)->getNameForLetter (c.letter), c.expected);
    }
}

TEST_F (NotesDataTest, DistanceIsLinearIntervalIsUpward)
{
    const auto& c = *note ("C");
    const auto& b = *note ("B");

    // The distance is the plain difference, 11 both ways. The interval counts upward and wraps at
    // the octave, so B to C is 0 - 11 + 12 = 1.
    EXPECT_EQ (c.getDistance (b), 11);
    EXPECT_EQ (b.getDistance (c), 11);
    EXPECT_EQ (c.getIntervalTo (b), 11);
    EXPECT_EQ (b.getIntervalTo (c), 1);
    EXPECT_EQ (c.getIntervalTo (c), 0);
}

TEST (NotesData, OctaveIsFloorDivision)
{
    // Integer division in C++ rounds toward zero and would put -1 in octave 0 together with 0 to
    // 11. Rounding down gives -1 for -1 to -12 and -2 from -13 on.
    static constexpr std::pair<int, int> cases[] {
        {0, 0}, {11, 0}, {12, 1}, {60, 5}, {127, 10}, {-1, -1}, {-12, -1}, {-13, -2},
    };

    for (const auto& [midiNote, octave] : cases)
        EXPECT_EQ (NotesData::getOctave (midiNote), octave) << midiNote;
}

TEST_F (NotesDataTest, SecondLoadChangesNothing)
{
    const auto before = note ("C");

    NotesData::loadBuiltIn();
    // The row is well formed, so it is ignored because the table has already loaded and not
    // because of its contents.
    table.loadFromStream (streamOf (R"([{"pitch": 0, "isAccidental": false, "name": "X", "flatName": "X",
        "sharpName": "X", "uuid": "11111111-2222-3333-4444-555555555555"}])"));

    EXPECT_EQ (&NotesData::loadBuiltIn(), &table);
    EXPECT_EQ (table.getNumNotes(), 12);
    // Comparing with the pointer taken earlier also catches a reload that builds equal but new
    // notes, which would cut off holders of the old ones.
    EXPECT_EQ (note ("C"), before);
    EXPECT_EQ (note ("X"), nullptr);
}

TEST (NotesData, MalformedRowsAreSkippedAndTheRestLoads)
{
    NotesData local;
    // The first and last rows load. Between them stand a pitch given as a string, a row without
    // uuid, a number in place of a boolean, the null uuid, a uuid with letters that are not
    // hexadecimal, pitch 40 outside the twelve classes, and an entry that is no object.
    local.loadFromStream (streamOf (R"([
        {"pitch": 0, "isAccidental": false, "name": "C", "flatName": "Dbb", "sharpName": "B#",
         "uuid": "ad72b5cb-571e-401b-a882-a686c8bdaec6"},
        {"pitch": "1", "isAccidental": true, "name": "C#/Db", "flatName": "Db", "sharpName": "C#",
         "uuid": "d7e9a48f-e82d-4e19-93a4-5123578431ca"},
        {"pitch": 2, "isAccidental": false, "name": "D", "flatName": "Ebb", "sharpName": "C##"},
        {"pitch": 3, "isAccidental": 1, "name": "D#/Eb", "flatName": "Eb", "sharpName": "D#",
         "uuid": "43540aa4-26e7-4d4d-81e6-43405d2e4b28"},
        {"pitch": 4, "isAccidental": false, "name": "E", "flatName": "Fb", "sharpName": "D##",
         "uuid": "00000000-0000-0000-0000-000000000000"},
        {"pitch": 5, "isAccidental": false, "name": "F", "flatName": "Gbb", "sharpName": "E#",
         "uuid": "2a1ee224-zzzz-4723-8f15-4e83eb21f3c4"},
        {"pitch": 40, "isAccidental": false, "name": "G", "flatName": "Abb", "sharpName": "F##",
         "uuid": "2e88c13b-77fd-4677-a5aa-ab3b891467ed"},
        "not an object",
        {"pitch": 9, "isAccidental": false, "name": "A", "flatName": "Bbb", "sharpName": "G##",
         "uuid": "86cbd097-5128-43eb-b077-6bb6bcc9c99d"}
    ])"));

    ASSERT_EQ (local.getNumNotes(), 2);
    EXPECT_EQ (local.getNoteByName ("C")->pitchClass, 0);
    // A comes after the bad rows, which shows that a skipped row does not end the load.
    EXPECT_EQ (local.getNoteByName ("A")->pitchClass, 9);
    EXPECT_EQ (local.getNoteByPitchClass (1), nullptr);
    EXPECT_NE (local.getEmptyNote(), nullptr);
}

TEST (NotesData, DocumentThatIsNotAnArrayLeavesTheTableEmpty)
{
    for (const auto* json : {"{}", "not json", ""})
    {
        NotesData local;
        local.loadFromStream (streamOf (json));
        EXPECT_EQ (local.getNumNotes(), 0) << json;
        // The flag tells that a load has taken place, not that there are notes: it is set even
        // when the document yields none.
        EXPECT_TRUE (local.isLoaded());
        EXPECT_EQ (local.getNoteByName ("C"), nullptr);
    }

    NotesData local;
    // A null stream is accepted and gives an empty table, like a document that cannot be parsed.
    local.loadFromStream (nullptr);
    EXPECT_EQ (local.getNumNotes(), 0);
}

} // namespace
} // namespace Quorel::Core::MusicTheory
