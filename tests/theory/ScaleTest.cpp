/*
 * Checks what the built-in scales answer about spelling, degrees, membership, key mapping and
 * modes. The tests find scales and notes by name in the built-in data, so renaming an entry there
 * breaks them. Expected values are written out as literals, mostly in rows of a table, and a
 * change to a musical rule shows up as a differing row. Pitch classes count from 0 for C to 11 for
 * B; depending on the method, a miss is empty text, -1, null or false.
 */
#include "theory/NotesData.h"
#include "theory/ScalesData.h"

#include <gtest/gtest.h>

namespace MT = Quorel::Core::MusicTheory;

namespace
{
MT::ScalesData::ScalePtr scaleNamed (const juce::String& name)
{
    // A missing name is recorded as a failure but null is still returned: the ASSERT macros need a
    // void function, so EXPECT is used here.
    auto scale = MT::ScalesData::loadBuiltIn().getScaleByName (name);
    EXPECT_NE (scale, nullptr) << name;
    return scale;
}

MT::NotesData::NotePtr note (const char* name)
{
    return MT::NotesData::loadBuiltIn().getNoteByName (name);
}
} // namespace

// The seven-note rows use each letter once, which is why C Persian mode 5 has E# and A# where F
// and Bb would sound the same. The six-note blues row repeats a letter, with Eb and E.
TEST (ScaleTest, SpellingGivesEveryDegreeItsOwnLetter)
{
    struct Case
    {
        const char* scale;
        const char* names;
        const char* rootSpelling;
        const char* otherRootSpelling;
    };
    // Between two spellings of a root the expected one has fewer characters: Db Major takes 12,
    // while C# Major would need 14 with its E# and B#.
    static constexpr Case cases[] {
        { "C#/Db Major scale", "Db, Eb, F, Gb, Ab, Bb, C", "Db", "C#" },
        // A tie at 13 characters goes to the flats.
        { "F#/Gb Major scale", "Gb, Ab, Bb, Cb, Db, Eb, F", "Gb", "F#" },
        { "F#/Gb Minor scale", "F#, G#, A, B, C#, D, E", "F#", "Gb" },
        { "A#/Bb Minor scale", "Bb, C, Db, Eb, F, Gb, Ab", "Bb", "A#" },
        { "D#/Eb Major scale", "Eb, F, G, Ab, Bb, C, D", "Eb", "D#" },
        { "D#/Eb Minor scale", "Eb, F, Gb, Ab, Bb, Cb, Db", "Eb", "D#" },
        { "C Major Blues Hexatonic Scale", "C, D, Eb, E, G, A", "C", "C" },
        { "C Persian mode 5", "C, D, E#, F#, G, A#, B", "C", "C" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        const auto scale = scaleNamed (c.scale);
        EXPECT_EQ (scale->getNoteNamesText(), c.names);
        EXPECT_EQ (scale->getRootSpelling(), c.rootSpelling);
        EXPECT_EQ (scale->getOtherRootSpelling(), c.otherRootSpelling);
    }
}

TEST (ScaleTest, NoteNamesInTheScaleContext)
{
    const auto eFlatMajor = scaleNamed ("D#/Eb Major scale");
    EXPECT_EQ (eFlatMajor->getNoteName (*note ("C#/Db")), "C#"); // not in the scale, an accidental
    EXPECT_EQ (eFlatMajor->getNoteName (*note ("D")), "D");
    EXPECT_EQ (eFlatMajor->getNoteName (*note ("G#/Ab")), "Ab");
    // Lookup by pitch class has no fallback: 1 gives empty text, although getNoteName above still
    // names that note C#.
    EXPECT_EQ (eFlatMajor->getSpelledNoteName (10), "Bb");
    EXPECT_EQ (eFlatMajor->getSpelledNoteName (1), "");

    // A natural root has one name, so nothing changes; a double root is cut down to the half asked
    // for.
    EXPECT_EQ (scaleNamed ("C Major scale")->getNameWithFlats(), "C Major scale");
    EXPECT_EQ (scaleNamed ("C#/Db Major scale")->getNameWithFlats(), "Db Major scale");
    EXPECT_EQ (scaleNamed ("C#/Db Major scale")->getNameWithSharps(), "C# Major scale");
}

TEST (ScaleTest, DegreesAndNumeralsOfPitchClasses)
{
    const auto major = scaleNamed ("C Major scale");
    EXPECT_EQ (major->getRomanNumeral (4), "III");
    // Notes outside the scale and values outside 0 to 11 both give empty text. 12 is not wrapped
    // round to C.
    EXPECT_EQ (major->getRomanNumeral (1), "");
    EXPECT_EQ (major->getRomanNumeral (-1), "");
    EXPECT_EQ (major->getRomanNumeral (12), "");
    EXPECT_EQ (major->getFormulaDegree (11), "7");
    // The index counts from zero: G is the fifth note, so 4.
    EXPECT_EQ (major->getNoteIndex (7), 4);
    EXPECT_EQ (major->getNoteIndex (6), -1);

    const auto minor = scaleNamed ("C Minor scale");
    // The numeral gives only the position, III for Eb; the flat appears in the formula degree.
    EXPECT_EQ (minor->getRomanNumeral (3), "III");
    EXPECT_EQ (minor->getFormulaDegree (3), "b3");
    EXPECT_TRUE (minor->isMinor());

    // A numeral that occurs twice keeps the later note: the major third.
    const auto blues = scaleNamed ("C Major Blues Hexatonic Scale");
    EXPECT_EQ (blues->getNoteForNumeral ("III"), note ("E"));
    EXPECT_FALSE (blues->hasNumeral ("IV"));
    EXPECT_EQ (blues->getNoteForNumeral ("IV"), nullptr);
    EXPECT_FALSE (blues->hasSevenNotes());
}

TEST (ScaleTest, MembershipAndPitches)
{
    const auto major = scaleNamed ("C Major scale");
    EXPECT_EQ (major->countNotesInScale ({ 60, 61, 62 }), 2);
    EXPECT_EQ (major->countNotesInScale ({ -1, -12, 127 }), 2); // -1 has a negative remainder; -12 is C
    // Unlike the counting above, this takes no remainder, so 12 and -12 are refused and not read
    // as C.
    EXPECT_FALSE (major->containsPitchClass (12));
    EXPECT_FALSE (major->containsPitchClass (-12));
    EXPECT_TRUE (major->containsAllNotes ({ note ("C"), note ("B") }));
    EXPECT_FALSE (major->containsAllNotes ({ note ("C"), note ("Db") }));
    // An empty list counts as not contained.
    EXPECT_FALSE (major->containsAllNotes ({}));

    // Octave 3 puts C at 60, so octave 0 puts A at 24 + 9 = 33. The list closes with the root an
    // octave higher, here 72 and below 45.
    EXPECT_EQ (major->getScaleMidiNotes (3), (std::vector<int> { 60, 62, 64, 65, 67, 69, 71, 72 }));
    EXPECT_EQ (scaleNamed ("A Major Pentatonic scale")->getScaleMidiNotes (0),
               (std::vector<int> { 33, 35, 37, 40, 42, 45 }));

    // A is 9, and 9 + 6 wraps to 3, D#/Eb. A Major lacks that note and the whole tone scale has
    // it, so membership plays no part.
    for (const auto* name : { "A Major scale", "A Hirajoshi Scale", "A Whole Tone" })
        EXPECT_EQ (scaleNamed (name)->getTritoneNote(), note ("D#/Eb")) << name;
}

TEST (ScaleTest, ResolutionStepsLeadOutsideNotesIntoTheScale)
{
    struct Case
    {
        const char* scale;
        std::array<int, 12> steps;
    };
    // Each entry is a signed semitone step, 0 for a scale note. In the pentatonic row F steps down
    // to E, F# up to G, and B up to 12, which wraps to C.
    const Case cases[] {
        { "C Major scale", { 0, -1, 0, 1, 0, 0, -1, 0, -1, 0, 1, 0 } },
        { "C Major Pentatonic scale", { 0, -1, 0, -1, 0, -1, 1, 0, -1, 0, -1, 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        const auto& table = scaleNamed (c.scale)->getResolutionByPitchClass();
        ASSERT_EQ (table.size(), 12u);
        for (int pc = 0; pc < 12; ++pc)
            EXPECT_EQ (table.at (pc), c.steps[(size_t) pc]) << "pitch class " << pc;
    }

    // Every step of every scale lands on a scale note.
    for (const auto& scale : MT::ScalesData::loadBuiltIn().getScales())
        for (const auto& [pitchClass, step] : scale->getResolutionByPitchClass())
            ASSERT_TRUE (scale->containsPitchClass ((pitchClass + step + 12) % 12)) << scale->getName() << " " << pitchClass;
}

TEST (ScaleTest, WhiteKeysPlayTheDegreesFromTheRoot)
{
    struct Case
    {
        const char* scale;
        std::array<int, 12> fromMiddleC;
    };
    // The position is the key pressed from middle C, the value the pitch it plays, and -1 means
    // none. In D Major the C key plays the root, 62, and the B key the seventh degree, 73. The
    // pentatonic row leaves F and B without a note, so G and A keep their own pitches.
    const Case cases[] {
        { "D Major scale", { 62, -1, 64, -1, 66, 67, -1, 69, -1, 71, -1, 73 } },
        { "C Major Pentatonic scale", { 60, -1, 62, -1, 64, -1, -1, 67, -1, 69, -1, -1 } },
        // Six notes take the first six white keys in order; B gets nothing.
        { "C Whole Tone", { 60, -1, 62, -1, 64, 66, -1, 68, -1, 70, -1, -1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        const auto& map = scaleNamed (c.scale)->getWhiteKeyMap();
        ASSERT_EQ (map.size(), 128u);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ (map.at (60 + i), c.fromMiddleC[(size_t) i]) << "MIDI " << 60 + i;
    }

    // In B Major each white key moves up by 11: key 2 gives 13, and key 119 would give 130, past
    // the MIDI limit of 127.
    const auto& bMajor = scaleNamed ("B Major scale")->getWhiteKeyMap();
    EXPECT_EQ (bMajor.at (0), -1); // target 11 is below the lowest allowed
    EXPECT_EQ (bMajor.at (2), 13);
    EXPECT_EQ (bMajor.at (119), -1); // target 130
    EXPECT_EQ (bMajor.at (127), -1);
}

TEST (ScaleTest, NextModeWalksTheFamily)
{
    struct Case
    {
        const char* scale;
        const char* next; // empty: no next mode
    };
    // The root stays while the mode moves on by one, and the last mode leads back to the first, as
    // C Locrian does to C Major. E Whole Tone is its own next mode.
    static constexpr Case cases[] {
        { "C Major scale", "C Dorian mode" },
        { "C Locrian mode", "C Major scale" },
        { "C#/Db Minor scale", "C#/Db Locrian mode" },
        { "C Minyo Scale", "C Ryo Scale" },
        // The family ryo lacks degree 2, so ryo and yo have no next mode.
        { "C Ryo Scale", "" },
        { "C Yo Scale", "" },
        { "E Whole Tone", "E Whole Tone" },
        { "C Minor Pentatonic scale", "C Major Pentatonic scale" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        const auto next = scaleNamed (c.scale)->getNextMode();
        const auto expected = juce::String (c.next).isEmpty() ? nullptr : scaleNamed (c.next);
        EXPECT_EQ (next, expected);
    }
}
