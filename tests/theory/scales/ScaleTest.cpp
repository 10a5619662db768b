/*
 * Checks what single scales of the built-in library report: spelling, numerals, membership,
 * resolution steps, key maps, modes and diatonic chords. The tests fetch scales and notes by exact
 * name through two helpers and compare the answers with literal tables. Where a scale, note or
 * chord pointer is the expected value, equality means the same object, so repeated lookups have to
 * hand out shared instances. MIDI expectations count middle C, 60, as the C of octave 3. Only the
 * chord tests and the last test also draw on the chord library.
 */
#include "theory/core/ChordsData.h"
#include "theory/core/NotesData.h"
#include "theory/scales/ScalesData.h"

#include <gtest/gtest.h>

namespace MT = Quorel::Core::MusicTheory;

namespace
{
// A missing name is reported but does not stop the test, and the null pointer is still returned.
// Callers dereference the result at once, so the names used here have to exist in the library.
MT::ScalesData::ScalePtr scaleNamed (const juce::String& name)
{
    auto scale = MT::ScalesData::loadBuiltIn().getScaleByName (name);
    EXPECT_NE (scale, nullptr) << name;
    return scale;
}

// The results are compared by pointer with notes that scales return, which works only while both
// come from the same loaded set of notes.
MT::NotesData::NotePtr note (const char* name) { return MT::NotesData::loadBuiltIn().getNoteByName (name); }
} // namespace

// Both spellings of a root are possible for a black key, and the row fixes which one the whole
// scale follows. A scale on a natural root gives the same root text for both getters.
TEST (ScaleTest, SpellingGivesEveryDegreeItsOwnLetter)
{
    struct Case
    {
        const char* scale;
        const char* names;
        const char* rootSpelling;
        const char* otherRootSpelling;
    };
    // The expected choice is the spelling with fewer characters in its note names. Db major needs
    // 12, while C# major needs 14 because of E# and B#. F# minor needs 10, while Gb minor needs 16
    // because of its double flats. The hexatonic row repeats the letter E, since its formula holds
    // both b3 and 3, and the Persian row writes pitch class 5 as E# because it is a raised third.
    static constexpr Case cases[] {
        {"C#/Db Major scale", "Db, Eb, F, Gb, Ab, Bb, C", "Db", "C#"},
        // A tie at 13 characters goes to the flats.
        {"F#/Gb Major scale", "Gb, Ab, Bb, Cb, Db, Eb, F", "Gb", "F#"},
        {"F#/Gb Minor scale", "F#, G#, A, B, C#, D, E", "F#", "Gb"},
        {"A#/Bb Minor scale", "Bb, C, Db, Eb, F, Gb, Ab", "Bb", "A#"},
        {"D#/Eb Major scale", "Eb, F, G, Ab, Bb, C, D", "Eb", "D#"},
        {"D#/Eb Minor scale", "Eb, F, Gb, Ab, Bb, Cb, Db", "Eb", "D#"},
        {"C Major Blues Hexatonic Scale", "C, D, Eb, E, G, A", "C", "C"},
        {"C Persian mode 5", "C, D, E#, F#, G, A#, B", "C", "C"},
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

// Two lookups differ for a note outside the scale: getNoteName falls back to the sharp name, while
// getSpelledNoteName, which takes a pitch class, returns an empty text. Inside the scale both
// follow its own spelling, so pitch class 10 is Bb in Eb major.
TEST (ScaleTest, NoteNamesInTheScaleContext)
{
    const auto eFlatMajor = scaleNamed ("D#/Eb Major scale");
    EXPECT_EQ (eFlatMajor->getNoteName (*note ("C#/Db")), "C#"); // not in the scale, an accidental
    EXPECT_EQ (eFlatMajor->getNoteName (*note ("D")), "D");
    EXPECT_EQ (eFlatMajor->getNoteName (*note ("G#/Ab")), "Ab");
    EXPECT_EQ (eFlatMajor->getSpelledNoteName (10), "Bb");
    EXPECT_EQ (eFlatMajor->getSpelledNoteName (1), "");

    // A natural root has no second spelling, so the name comes back unchanged; a combined root is
    // reduced to the requested half.
    EXPECT_EQ (scaleNamed ("C Major scale")->getNameWithFlats(), "C Major scale");
    EXPECT_EQ (scaleNamed ("C#/Db Major scale")->getNameWithFlats(), "Db Major scale");
    EXPECT_EQ (scaleNamed ("C#/Db Major scale")->getNameWithSharps(), "C# Major scale");
}

// The scales are on C, where a pitch class equals the distance from the root: 4 is E, the third
// degree. Pitch classes outside 0 to 11 get an empty numeral instead of being wrapped.
TEST (ScaleTest, DegreesAndNumeralsOfPitchClasses)
{
    const auto major = scaleNamed ("C Major scale");
    EXPECT_EQ (major->getRomanNumeral (4), "III");
    EXPECT_EQ (major->getRomanNumeral (1), "");
    EXPECT_EQ (major->getRomanNumeral (-1), "");
    EXPECT_EQ (major->getRomanNumeral (12), "");
    EXPECT_EQ (major->getFormulaDegree (11), "7");
    // The index is the zero-based position among the scale's notes, so G, the fifth note, gives 4,
    // and F# gives -1.
    EXPECT_EQ (major->getNoteIndex (7), 4);
    EXPECT_EQ (major->getNoteIndex (6), -1);

    // The numeral drops the accidental and the formula degree keeps it: Eb is "III" but "b3". Code
    // that needs the quality of the third has to read the formula.
    const auto minor = scaleNamed ("C Minor scale");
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

// Counting takes MIDI notes and reduces them to pitch classes, while containsPitchClass expects a
// value already reduced and rejects 12 and -12, although both are a C.
TEST (ScaleTest, MembershipAndPitches)
{
    const auto major = scaleNamed ("C Major scale");
    EXPECT_EQ (major->countNotesInScale ({60, 61, 62}), 2);
    // 127 is 10 * 12 + 7, a G, so it and -12 make the two hits. The remainder of -1 stays -1 in
    // C++, so it is not counted as a B.
    EXPECT_EQ (major->countNotesInScale ({-1, -12, 127}), 2); // -1 has a negative remainder; -12 is C
    EXPECT_FALSE (major->containsPitchClass (12));
    EXPECT_FALSE (major->containsPitchClass (-12));
    EXPECT_TRUE (major->containsAllNotes ({note ("C"), note ("B")}));
    EXPECT_FALSE (major->containsAllNotes ({note ("C"), note ("Db")}));
    // An empty list counts as not contained, so callers cannot rely on the usual rule that a
    // condition over nothing holds.
    EXPECT_FALSE (major->containsAllNotes ({}));

    // The list runs from the root to its octave inclusive, hence eight entries for seven notes. A
    // in octave 0 starts at (0 + 2) * 12 + 9 = 33 and ends at 45.
    EXPECT_EQ (major->getScaleMidiNotes (3), (std::vector<int> {60, 62, 64, 65, 67, 69, 71, 72}));
    EXPECT_EQ (scaleNamed ("A Major Pentatonic scale")->getScaleMidiNotes (0),
               (std::vector<int> {33, 35, 37, 40, 42, 45}));

    // The tritone note lies six semitones above the root whether or not the scale holds it: A is
    // 9, and 9 + 6 wraps to 3, which is D#/Eb. A major itself has D and E there, but no D#.
    for (const auto* name : {"A Major scale", "A Hirajoshi Scale", "A Whole Tone"})
        EXPECT_EQ (scaleNamed (name)->getTritoneNote(), note ("D#/Eb")) << name;
}

// A step is the signed distance in semitones to a scale note, and zero for a note already inside.
// The final loop adds 12 before taking the remainder, so that a step down from C would give 11 and
// a step up from B gives 0.
TEST (ScaleTest, ResolutionStepsLeadOutsideNotesIntoTheScale)
{
    struct Case
    {
        const char* scale;
        std::array<int, 12> steps;
    };
    // The index is the pitch class. In C major C# falls to C and D# rises to E. In the pentatonic
    // D# falls to D instead, and B, now outside, rises by one to the C above.
    const Case cases[] {
        {"C Major scale", {0, -1, 0, 1, 0, 0, -1, 0, -1, 0, 1, 0}},
        {"C Major Pentatonic scale", {0, -1, 0, -1, 0, -1, 1, 0, -1, 0, -1, 1}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        // The scale pointer is a temporary that dies after this statement, so a table returned by
        // reference stays valid only because the library keeps the scale.
        const auto& table = scaleNamed (c.scale)->getResolutionByPitchClass();
        ASSERT_EQ (table.size(), 12u);
        for (int pc = 0; pc < 12; ++pc)
            EXPECT_EQ (table.at (pc), c.steps[(size_t) pc]) << "pitch class " << pc;
    }

    // Every step of every scale lands on a scale note.
    for (const auto& scale : MT::ScalesData::loadBuiltIn().getScales())
        for (const auto& [pitchClass, step] : scale->getResolutionByPitchClass())
            ASSERT_TRUE (scale->containsPitchClass ((pitchClass + step + 12) % 12))
                << scale->getName() << " " << pitchClass;
}

// White keys act as degree buttons: C plays the root, D the second degree and so on up to B,
// whatever the root is. Black keys are silent and hold -1.
TEST (ScaleTest, WhiteKeysPlayTheDegreesFromTheRoot)
{
    struct Case
    {
        const char* scale;
        // Holds the note played by each of the keys 60 to 71, or -1 for a silent key.
        std::array<int, 12> fromMiddleC;
    };
    // In D major the key C, 60, plays D, 62, and the key B, 71, plays C#, 73. The pentatonic has
    // no fourth or seventh degree, so the keys F and B stay silent and G still plays the fifth.
    const Case cases[] {
        {"D Major scale", {62, -1, 64, -1, 66, 67, -1, 69, -1, 71, -1, 73}},
        {"C Major Pentatonic scale", {60, -1, 62, -1, 64, -1, -1, 67, -1, 69, -1, -1}},
        // Six notes take the first six white keys in order; B gets nothing.
        {"C Whole Tone", {60, -1, 62, -1, 64, 66, -1, 68, -1, 70, -1, -1}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        const auto& map = scaleNamed (c.scale)->getWhiteKeyMap();
        ASSERT_EQ (map.size(), 128u);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ (map.at (60 + i), c.fromMiddleC[(size_t) i]) << "MIDI " << 60 + i;
    }

    // The root B lies 11 above C, so a key's target is its octave's C plus 11 plus the degree's
    // distance. Key 2 is the second degree: 0 + 11 + 2 = 13. Key 119 is the seventh: 108 + 11 + 11
    // = 130, above the MIDI limit of 127.
    const auto& bMajor = scaleNamed ("B Major scale")->getWhiteKeyMap();
    EXPECT_EQ (bMajor.at (0), -1); // target 11 is below the lowest allowed
    EXPECT_EQ (bMajor.at (2), 13);
    EXPECT_EQ (bMajor.at (119), -1); // target 130
    EXPECT_EQ (bMajor.at (127), -1);
}

// The root stays put while the type moves to the next degree of its family, and the last degree
// wraps to the first, as Locrian does to major. A gap in the degrees is not skipped; it ends the
// walk. A family with one member leads back to itself.
TEST (ScaleTest, NextModeWalksTheFamily)
{
    struct Case
    {
        const char* scale;
        const char* next; // empty: no next mode
    };
    static constexpr Case cases[] {
        {"C Major scale", "C Dorian mode"},
        {"C Locrian mode", "C Major scale"},
        {"C#/Db Minor scale", "C#/Db Locrian mode"},
        {"C Minyo Scale", "C Ryo Scale"},
        // The family ryo lacks degree 2, so ryo and yo have no next mode.
        {"C Ryo Scale", ""},
        {"C Yo Scale", ""},
        {"E Whole Tone", "E Whole Tone"},
        {"C Minor Pentatonic scale", "C Major Pentatonic scale"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        const auto next = scaleNamed (c.scale)->getNextMode();
        // An empty name is turned into null without a lookup, because scaleNamed would record a
        // failure for it.
        const auto expected = juce::String (c.next).isEmpty() ? nullptr : scaleNamed (c.next);
        EXPECT_EQ (next, expected);
    }
}

namespace
{
// Turns chords into plain numbers, so that the comparison is about sounding pitches and a failure
// prints them, not pointers.
std::vector<std::vector<int>> midiNotesOf (const std::vector<MT::Scale::ChordPtr>& chords)
{
    std::vector<std::vector<int>> result;
    for (const auto& chord : chords)
        result.push_back (chord->getMidiNotes());
    return result;
}
} // namespace

// Each triad is built on a scale degree in close position, and the roots keep rising within the
// octave that starts at the scale's root.
TEST (ScaleDiatonicChordsTest, TriadsRiseThroughOneOctaveFromTheRoot)
{
    const auto triads = scaleNamed ("C Major scale")->getTriads (3);
    EXPECT_EQ (midiNotesOf (triads), (std::vector<std::vector<int>> {{60, 64, 67},
                                                                     {62, 65, 69},
                                                                     {64, 67, 71},
                                                                     {65, 69, 72},
                                                                     {67, 71, 74},
                                                                     {69, 72, 76},
                                                                     {71, 74, 77}}));
    // Stops the test before the indexed accesses below if chords are missing.
    ASSERT_EQ (triads.size(), 7u);
    EXPECT_EQ (triads[1]->getName (false), "D min");
    EXPECT_EQ (triads[6]->getName (false), "B dim");

    // C# lies below the root D, so its triad moves up an octave.
    const auto dMajor = scaleNamed ("D Major scale")->getTriads (3);
    ASSERT_EQ (dMajor.size(), 7u);
    // C# in octave 3 is 61, below the root at 62, so 12 is added: 73, 76, 79.
    EXPECT_EQ (dMajor[6]->getMidiNotes(), (std::vector<int> {73, 76, 79}));
    EXPECT_EQ (dMajor[0]->getMidiNotes(), (std::vector<int> {62, 66, 69}));
}

// Stacking takes every second degree, starting at the given note, and returns the notes and their
// MIDI values as a pair. A degree the scale lacks is left out without a substitute, so the result
// can be shorter than the requested size.
TEST (ScaleDiatonicChordsTest, StackingThirdsSkipsMissingDegrees)
{
    const auto major = scaleNamed ("C Major scale");
    // The degrees are VII, II, IV and VI. B is 71 in octave 3, and the notes after it continue
    // upwards past the octave to 74, 77 and 81.
    const auto [notes, midi] = major->stackThirds (note ("B"), 4, 3);
    EXPECT_EQ (notes, (std::vector<MT::Scale::NotePtr> {note ("B"), note ("D"), note ("F"), note ("A")}));
    EXPECT_EQ (midi, (std::vector<int> {71, 74, 77, 81}));

    // A start note outside the scale yields two empty lists, not a failure.
    const auto outside = major->stackThirds (note ("C#/Db"), 3, 3);
    EXPECT_TRUE (outside.first.empty());
    EXPECT_TRUE (outside.second.empty());

    // II, IV (missing), VI: two notes for a triad, so no chord.
    const auto pentatonic = scaleNamed ("C Major Pentatonic scale");
    EXPECT_EQ (pentatonic->stackThirds (note ("D"), 3, 3).second, (std::vector<int> {62, 69}));
    // A chord needs as many stacked notes as were asked for, so callers have to expect null from
    // scales with gaps.
    EXPECT_EQ (pentatonic->buildChordOnNote (note ("D"), 3, 3), nullptr);
    EXPECT_NE (pentatonic->buildChordOnNote (note ("C"), 3, 3), nullptr);
    // A size of zero also gives null, even on a valid root.
    EXPECT_EQ (major->buildChordOnNote (note ("C"), 0, 3), nullptr);
}

// The second argument decides where chords whose root lies below the scale's root go: false leaves
// them in the given octave, true lifts them above it.
TEST (ScaleDiatonicChordsTest, SeventhChordsAndWrapping)
{
    const auto dMajor = scaleNamed ("D Major scale");
    const auto sevenths = dMajor->getDiatonicChords (4, false, 3);
    ASSERT_EQ (sevenths.size(), 7u);
    EXPECT_EQ (sevenths[0]->getName (false), "D maj7");
    EXPECT_EQ (sevenths[4]->getName (false), "A 7");
    // Without wrapping, C# stays at 61, one semitone below the scale's root D at 62.
    EXPECT_EQ (sevenths[6]->getMidiNotes(), (std::vector<int> {61, 64, 67, 71}));

    const auto wrapped = dMajor->getDiatonicChords (4, true, 3);
    ASSERT_EQ (wrapped.size(), 7u);
    EXPECT_EQ (wrapped[6]->getMidiNotes(), (std::vector<int> {73, 76, 79, 83}));
    // B, at 71, already lies above D, so wrapping leaves this chord as it was.
    EXPECT_EQ (wrapped[5]->getMidiNotes(), sevenths[5]->getMidiNotes());

    // D, F, A is minor and G, B, D is major. A root outside the scale gives false, the same answer
    // as a triad that is not minor.
    EXPECT_TRUE (scaleNamed ("C Major scale")->isMinorTriadOn (note ("D")));
    EXPECT_FALSE (scaleNamed ("C Major scale")->isMinorTriadOn (note ("G")));
    EXPECT_FALSE (scaleNamed ("C Major scale")->isMinorTriadOn (note ("C#/Db")));
}

// The chords for a root are those whose notes all belong to the scale. E Phrygian has G but not
// G#, so minor types on E pass and the major triad does not.
TEST (ScaleDiatonicChordsTest, CachedChordsOnARootLieInTheScale)
{
    const auto scale = scaleNamed ("E Phrygian mode");
    const auto first = scale->getDiatonicChordsForRoot (note ("E"));
    // An empty result would let the loops below pass without checking a chord.
    ASSERT_FALSE (first.empty());
    for (const auto& chord : first)
        EXPECT_TRUE (scale->containsChord (*chord)) << chord->getName (false);

    // The cache hands out the same chords again, and they are the scale's own copies, not the library's.
    const auto second = scale->getDiatonicChordsForRoot (note ("E"));
    // The vectors hold pointers, so equality here demands the same chord objects from both calls,
    // not just equal notes.
    EXPECT_EQ (first, second);
    const auto library = MT::ChordsData::getInstance()->getChordsByRootNote (note ("E"));
    for (const auto& chord : first)
        EXPECT_EQ (std::find (library.begin(), library.end(), chord), library.end());

    // A root outside the scale and a null root both give an empty list, so callers need no check
    // beforehand.
    EXPECT_TRUE (scale->getDiatonicChordsForRoot (note ("D#/Eb")).empty());
    EXPECT_TRUE (scale->getDiatonicChordsForRoot (nullptr).empty());

    const auto hasType = [&] (const char* name)
    { return std::any_of (first.begin(), first.end(), [&] (const auto& c) { return c->getType()->name == name; }); };
    EXPECT_TRUE (hasType ("min"));
    EXPECT_TRUE (hasType ("min7"));
    EXPECT_FALSE (hasType ("maj"));
}

// A label joins the numeral, a blank and the superscript. Minor and diminished thirds make the
// numeral lower case, and the superscript then loses its "m", as in "ii " for D min.
TEST (ScaleDiatonicChordsTest, RomanNumeralLabels)
{
    const auto major = scaleNamed ("C Major scale");
    // Different heights make the two fonts unequal, which lets the test see which one each part of
    // the label received.
    const juce::Font numeralFont (20.0f), superscriptFont (10.0f);

    struct Case
    {
        const char* root;
        const char* type;
        const char* text;
    };
    static constexpr Case cases[] {
        {"D", "min", "ii "}, // the minor triad's superscript "m" leaves nothing
        {"G", "7", "V 7"},     {"C", "maj7", "I 7"}, {"B", "min7(b5)", "vii 7(b5)"},
        {"C#/Db", "maj", " "}, // a root outside the scale has no numeral
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.root) + " " + c.type);
        const auto chord = MT::ChordsData::getInstance()->getChordByName (c.root, c.type);
        ASSERT_NE (chord, nullptr);
        const auto text = major->getRomanNumeralText (*chord, numeralFont, superscriptFont);
        EXPECT_EQ (text.getText(), c.text);
    }

    const auto label = major->getRomanNumeralText (*MT::ChordsData::getInstance()->getChordByName ("G", "7"),
                                                   numeralFont, superscriptFont);
    // JUCE ranges exclude their end, so 0 to 2 covers "V" and the blank, and the second attribute
    // styles the "7" at index 2. The count is asserted first because both attributes are read by
    // index.
    ASSERT_EQ (label.getNumAttributes(), 2);
    EXPECT_EQ (label.getAttribute (0).range, juce::Range<int> (0, 2)); // "V" and the blank after it
    EXPECT_EQ (label.getAttribute (0).font, numeralFont);
    EXPECT_EQ (label.getAttribute (1).font, superscriptFont);
    EXPECT_EQ (label.getAttribute (1).colour, juce::Colours::black);
}

// D min7 holds D, F, A and C and fits. D maj fails on F# alone, and a rest chord is reported as
// not contained.
TEST (ScaleTest, ContainsChordNeedsEveryNote)
{
    const auto major = scaleNamed ("C Major scale");
    const auto& library = *MT::ChordsData::getInstance();
    EXPECT_TRUE (major->containsChord (*library.getChordByName ("D", "min7")));
    EXPECT_FALSE (major->containsChord (*library.getChordByName ("D", "maj")));
    EXPECT_FALSE (major->containsChord (*library.getRestChord()));
}
