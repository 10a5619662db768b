/*
 * Checks helpers that find chords related to a given chord, filter and order chord lists, and
 * build the chords of a scale's parallel modes. The results are lists of shared pointers, so they
 * are turned into short texts and compared as a whole: one form shows chord types and changes in
 * note count, the other shows root, type and lowest note. Inputs come from the shared built-in
 * chord and scale data, which is why one test makes sure that related chords are copies.
 */
#include "state/Utils.h"

#include "theory/core/ChordsData.h"
#include "theory/scales/ScalesData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Quorel::State
{
namespace
{

using Core::MusicTheory::ChordsData;

/** "type type | type": the result's chord types, with a bar where the note count grows. */
std::string describe (const Utils::ChordList& chords)
{
    std::string text;
    size_t previousCount = 0;
    for (const auto& chord : chords)
    {
        const auto count = chord->getNotes().size();
        // The first chord gets no separator, so the starting count of 0 never shows. A bar marks
        // any change in count, also a drop: maj7 with four notes followed by min with three gives
        // "maj7 | min".
        if (!text.empty())
            text += count == previousCount ? " " : " | ";
        text += chord->getType()->name.toStdString();
        previousCount = count;
    }
    return text;
}

Utils::ChordPtr chordOfMidiNotes (std::vector<int> midiNotes)
{
    return ChordsData::getInstance()->getChordForMidiNotes (midiNotes);
}

TEST (UtilsTest, RelatedChords)
{
    struct Row
    {
        const char* name;
        Utils::ChordPtr chord;
        std::string expected;
    };
    const auto& library = *ChordsData::getInstance();
    // A triad yields the other triads, then chords of four and of five notes, leaving itself out.
    // Keys 48, 60, 64 and 67 are four notes but three pitch classes, since 48 and 60 are both C,
    // so they count as a triad. A single note yields triads alone, and a seven-note chord yields
    // nothing larger than seven notes.
    const Row rows[] = {
        {"major triad", library.getChordByName ("C", "maj"), "min sus2 sus4 | maj7 min7 7 6 | maj9 min9"},
        {"repeated pitch classes count once", chordOfMidiNotes ({48, 60, 64, 67}),
         "min sus2 sus4 | maj7 min7 7 6 | maj9 min9"},
        {"single note gets the triads", chordOfMidiNotes ({62}), "maj min sus2 sus4"},
        {"seven notes are capped at seven", library.getChordByName ("C", "maj13"), "min13"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ASSERT_NE (row.chord, nullptr);
        const auto related = Utils::getRelatedChords (row.chord);
        EXPECT_EQ (describe (related), row.expected);
        for (const auto& chord : related)
        {
            EXPECT_EQ (chord->getRoot(), row.chord->getRoot());
            // The octave is 2 whatever the input's register, for instance for the single note 62.
            EXPECT_EQ (chord->getOctave(), 2);
        }
    }
}

TEST (UtilsTest, RelatedChordsLeaveTheLibraryUntouched)
{
    const auto& library = *ChordsData::getInstance();
    const auto chord = library.getChordByName ("E", "min");
    const auto related = Utils::getRelatedChords (chord);
    // With an empty result the pointer comparison below would pass without comparing anything.
    ASSERT_FALSE (related.empty());
    for (const auto& shared : library.getChordsByRootNote (chord->getRoot()))
    {
        // Setting octave 2 directly on the shared library chords would show up here and would
        // affect every other user of them.
        EXPECT_NE (shared->getOctave(), 2);
        for (const auto& copy : related)
            EXPECT_NE (shared.get(), copy.get());
    }
}

TEST (UtilsTest, RelatedChordsOfAChordWithoutNotesAreEmpty)
{
    // A rest has no root to build on, so it gives nothing, unlike a single note, which gives
    // triads.
    EXPECT_TRUE (Utils::getRelatedChords (ChordsData::getInstance()->getRestChord()).empty());
}

TEST (UtilsTest, FiltersKeepOrder)
{
    const auto& library = *ChordsData::getInstance();
    // The null entry checks that the filters drop nulls themselves before calling the predicate,
    // as the lambda below dereferences its argument. The four-note maj7 passes both count filters
    // because both comparisons include equality.
    const Utils::ChordList chords {library.getChordByName ("C", "maj7"), nullptr, library.getChordByName ("D", "min"),
                                   library.getChordByName ("E", "maj9")};
    EXPECT_EQ (describe (Utils::filterChordsByNoteCount (chords, std::less_equal<int>(), 4)), "maj7 | min");
    EXPECT_EQ (describe (Utils::filterChordsByNoteCount (chords, std::greater_equal<int>(), 4)), "maj7 | maj9");
    EXPECT_EQ (describe (Utils::filterChords (chords, [] (const Utils::ChordPtr& c)
                                              { return c->getType()->name.startsWith ("maj"); })),
               "maj7 | maj9");
}

TEST (UtilsTest, ChordOrder)
{
    const auto& library = *ChordsData::getInstance();
    const auto cMajor = library.getChordByName ("C", "maj");
    const auto dMinor = library.getChordByName ("D", "min");
    const auto cSeventh = library.getChordByName ("C", "7");
    EXPECT_TRUE (Utils::chordLessByNotes (cMajor, dMinor));
    EXPECT_FALSE (Utils::chordLessByNotes (dMinor, cMajor));
    // Note count outranks root: D minor has three notes and C7 has four, so D minor comes first
    // although C is the lower root.
    EXPECT_TRUE (Utils::chordLessByNotes (dMinor, cSeventh));
    EXPECT_FALSE (Utils::chordLessByNotes (cSeventh, dMinor));
    // Null sorts after any chord, and two nulls are equivalent. Sorting needs this, since a strict
    // ordering must return false for equal elements.
    EXPECT_TRUE (Utils::chordLessByNotes (cMajor, nullptr));
    EXPECT_FALSE (Utils::chordLessByNotes (nullptr, cMajor));
    EXPECT_FALSE (Utils::chordLessByNotes (nullptr, nullptr));
}

/** "C maj, D min, ...": a row's chords by root and type, with their lowest MIDI note. */
std::string describeRow (const Utils::ChordList& row)
{
    std::string text;
    for (const auto& chord : row)
    {
        if (!text.empty())
            text += ", ";
        // The first MIDI note is read unchecked, so every chord in the row must have at least one
        // note.
        text += (chord->getRoot()->name + " " + chord->getType()->name).toStdString() + " "
                + std::to_string (chord->getMidiNotes().front());
    }
    return text;
}

Utils::ScalePtr scaleNamed (const char* name)
{
    return Core::MusicTheory::ScalesData::loadBuiltIn().getScaleByName (name);
}

std::string triadsOf (const char* scaleName, int octave)
{
    // Builds the expected text straight from the scale's own diatonic chords, as an independent
    // reference for the mode rows.
    return describeRow (scaleNamed (scaleName)->getDiatonicChords (3, true, octave));
}

TEST (UtilsTest, ModesInOwnModeFirstOrder)
{
    struct Row
    {
        const char* scale;
        std::string names;
        size_t borrowedIndex;
        const char* borrowedScale;
    };
    // The list begins with the scale's own mode and runs on in the fixed order, wrapping from
    // Locrian to Major. The modes share the scale's root: index 5 of C Major is C Minor, and index
    // 2 of A Minor is A Major.
    const Row rows[] = {
        {"C Major scale", "Major Dorian Phrygian Lydian Mixolydian Minor Locrian", 5, "C Minor scale"},
        {"A Minor scale", "Minor Locrian Major Dorian Phrygian Lydian Mixolydian", 2, "A Major scale"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.scale);
        const auto scale = scaleNamed (row.scale);
        ASSERT_NE (scale, nullptr);
        juce::StringArray names;
        for (const auto& name : Utils::getModalInterchangeScaleNames (scale))
            names.add (name);
        EXPECT_EQ (names.joinIntoString (" "), juce::String (row.names));

        const auto modes = Utils::getModeChords (scale, 3, 3);
        ASSERT_EQ (modes.size(), 7u);
        EXPECT_EQ (describeRow (modes[0]), triadsOf (row.scale, 3));
        EXPECT_EQ (describeRow (modes[row.borrowedIndex]), triadsOf (row.borrowedScale, 3));
        // Fetching a single row must agree with the same row of the full table. The indices 7 and
        // -1, just outside the seven modes, give an empty row.
        EXPECT_EQ (describeRow (Utils::getModeChordsAt (scale, 3, (int) row.borrowedIndex)),
                   triadsOf (row.borrowedScale, 3));
        EXPECT_TRUE (Utils::getModeChordsAt (scale, 3, 7).empty());
        EXPECT_TRUE (Utils::getModeChordsAt (scale, 3, -1).empty());
    }
}

TEST (UtilsTest, ModesOfSmallFamilies)
{
    Utils::ScalePtr wholeTone;
    // The loop runs on to the last match, and any root will do, because the checks below do not
    // depend on it.
    for (const auto& scale : Core::MusicTheory::ScalesData::loadBuiltIn().getScales())
        if (scale->getScaleType()->getName().startsWith ("Whole Tone"))
            wholeTone = scale;
    ASSERT_NE (wholeTone, nullptr);
    EXPECT_EQ (Utils::getModeChords (wholeTone, 3, 3).size(), 1u);
    EXPECT_EQ (Utils::getModalInterchangeScaleNames (wholeTone), std::vector<juce::String> {"Whole Tone"});

    // A null scale is accepted and yields empty lists.
    EXPECT_TRUE (Utils::getModeChords (nullptr, 3, 3).empty());
    EXPECT_TRUE (Utils::getModalInterchangeScaleNames (nullptr).empty());
}

} // namespace
} // namespace Quorel::State
