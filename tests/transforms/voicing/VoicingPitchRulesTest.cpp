/*
 * Checks the rules that turn a chord, a scale and a mode into concrete pitches. A table of
 * expected pitches for C major is the reference: it is tested directly, then moved to the other
 * eleven roots. Further tests cover voicings captured from one chord and laid on another, a bass
 * that differs from the root, and chords without a known name. Pitch 60 lies in octave 3 here.
 */
#include "transforms/voicing/VoicingPitchRules.h"

#include "theory/scales/ScalesData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace Quorel::Core::Sequencer::Voicing
{
namespace
{
// The pitch class indexes the array directly and must lie between 0 and 11. Scales are looked up
// by name, with sharps for the black keys.
std::shared_ptr<MusicTheory::Scale> majorScale (int pitchClass)
{
    static const char* roots[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return MusicTheory::ScalesData::loadBuiltIn().getScaleByName (juce::String (roots[pitchClass]) + " Major scale");
}

Chord chordOf (std::vector<std::uint8_t> notes) { return Chord (notes); }

// Takes its list by value, so the shared table row stays unchanged.
std::vector<int> shifted (std::vector<int> pitches, int by)
{
    for (auto& pitch : pitches)
        pitch += by;

    return pitches;
}

struct ModeRow
{
    Mode mode;
    const char* name;
    std::vector<int> pitches;
};

/** C major (60, 64, 67) in C major. */
const std::vector<ModeRow>& cMajorTable()
{
    // The drop rows count from the top of 60, 64, 67 and lower the counted notes by an octave.
    // Drop 2 moves 64 to 52, drop 3 moves 60 to 48, and drop 4 changes nothing because a triad has
    // no fourth note.
    static const std::vector<ModeRow> rows {
        {Mode::dynamic, "Dynamic", {36, 55, 60, 64}},
        {Mode::dynamicPlusOneOctave, "Dynamic +1 Oct", {48, 67, 72, 76}},
        {Mode::groupingC1B2, "Grouping C1-B2", {48, 52, 55}},
        {Mode::groupingC3B4, "Grouping C3-B4", {60, 64, 67}},
        {Mode::open1, "Open 1 Voicing", {48, 55, 64}},
        {Mode::open2, "Open 2 Voicing", {48, 55, 60, 64}},
        {Mode::open3, "Open 3 Voicing", {36, 48, 55, 64}},
        {Mode::guitar, "Guitar Voicing", {48, 55, 60, 64}},
        {Mode::drop2, "Drop 2 Voicing", {52, 60, 67}},
        {Mode::drop3, "Drop 3 Voicing", {48, 64, 67}},
        {Mode::drop4, "Drop 4 Voicing", {60, 64, 67}},
        {Mode::drop2And3, "Drop 2 & 3 Voicing", {48, 52, 67}},
    };
    return rows;
}

TEST (VoicingPitchRulesTest, CMajorInEveryModeOfTheTable)
{
    const auto chord = chordOf ({60, 64, 67});

    for (const auto& row : cMajorTable())
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (voiceChord (chord, {}, majorScale (0), (int) row.mode), row.pitches);
    }
}

// The rules follow the chord's root and the scale's tonic, so a major triad in its own major scale
// voices as C major does, moved up by the root.
TEST (VoicingPitchRulesTest, EveryRootInItsOwnMajorScaleVoicesLikeCMajor)
{
    for (int root = 0; root < 12; ++root)
    {
        const auto chord =
            chordOf ({(std::uint8_t) (60 + root), (std::uint8_t) (64 + root), (std::uint8_t) (67 + root)});
        const auto scale = majorScale (root);
        // A misspelled scale name would end the test here instead of passing a null scale on.
        ASSERT_NE (scale, nullptr);

        for (const auto& row : cMajorTable())
        {
            SCOPED_TRACE (std::string (row.name) + ", root " + std::to_string (root));
            const auto pitches = voiceChord (chord, {}, scale, (int) row.mode);

            if (row.mode == Mode::groupingC1B2 || row.mode == Mode::groupingC3B4)
            {
                // A grouping folds into a fixed range: each chord note once, ascending, inside it.
                const auto lo = row.mode == Mode::groupingC1B2 ? 36 : 60;
                // A multiset keeps duplicates, so a doubled chord note fails the comparison. The
                // remainders wrap: root 11 expects the classes 11, 3 and 6.
                std::multiset<int> classes;

                for (const auto pitch : pitches)
                {
                    EXPECT_GE (pitch, lo);
                    EXPECT_LE (pitch, lo + 23);
                    classes.insert (pitch % 12);
                }

                EXPECT_TRUE (std::is_sorted (pitches.begin(), pitches.end()));
                EXPECT_EQ (classes, (std::multiset<int> {root % 12, (root + 4) % 12, (root + 7) % 12}));
            }
            else
            {
                // For root 2, drop 2 must give 54, 62, 69, which is the C major row plus 2.
                EXPECT_EQ (pitches, shifted (row.pitches, root));
            }
        }
    }
}

TEST (VoicingPitchRulesTest, ARootBelowTheTonicIsPlacedAnOctaveHigher)
{
    // C major in G major: the chord goes to octave 4 (72, 76, 79), so drop 2 lowers 76.
    EXPECT_EQ (voiceChord (chordOf ({60, 64, 67}), {}, majorScale (7), (int) Mode::drop2),
               (std::vector<int> {64, 72, 79}));
}

TEST (VoicingPitchRulesTest, ExtractedVoicingIsLaidOnAnotherChord)
{
    const Data captured (std::make_shared<MusicTheory::Chord> (*chordOf ({60, 64, 67}).getChord (true)));
    // The keys are intervals above the root, not pitch classes, which is what allows the voicing
    // to be moved to another root.
    EXPECT_EQ (captured.pitchToOctaves, (Data::PitchToOctaves {{0, {3}}, {4, {3}}, {7, {3}}}));

    // Octaves count from the new root: the fifth of F at 65 is 65 + 7 = 72, not the C at 60. The
    // result is not sorted by height, so callers cannot take the first pitch for the lowest.
    EXPECT_EQ (voiceChord (chordOf ({65, 69, 72}), captured, majorScale (0), (int) Mode::extracted),
               (std::vector<int> {72, 65, 69}));
}

TEST (VoicingPitchRulesTest, ExtractedVoicingFarOutsideTheMidiRangeDropsPitchesInsteadOfWrapping)
{
    Data voicing;
    // Octave -3 puts C at 60 - 72 = -12, and octave 20 puts E at 64 + 17 * 12 = 268. In eight bits
    // 268 would wrap to 12, which looks like a valid key.
    voicing.pitchToOctaves = {{0, {-3, 3}}, {4, {20}}};

    // Octaves -3 and 20 put C and E outside 0 to 127; G, which the data lacks, comes from the chord.
    EXPECT_EQ (voiceChord (chordOf ({60, 64, 67}), voicing, majorScale (0), (int) Mode::extracted),
               (std::vector<int> {60, 67}));
}

TEST (VoicingPitchRulesTest, ABassOtherThanTheRootGoesBelowEveryMode)
{
    // E minor over G.
    const auto chord = chordOf ({55, 59, 64});
    const auto context = makeVoicingContext (chord, majorScale (0));
    ASSERT_TRUE (context.hasBass);
    EXPECT_EQ (context.bassPc, 7);
    // The interval is measured up from the root: G is 7, E is 4, and 7 - 4 = 3.
    EXPECT_EQ (context.bassInterval, 3);

    // Runs over raw mode numbers, so modes without a row in the table are covered as well.
    for (int mode = 0; mode < 16; ++mode)
    {
        SCOPED_TRACE (mode);
        auto pitches = voiceChord (chord, {}, majorScale (0), mode);
        ASSERT_FALSE (pitches.empty());
        const auto lowest = *std::min_element (pitches.begin(), pitches.end());
        // Tests the pitch class alone, since the octave of the bass depends on the mode.
        EXPECT_EQ (lowest % 12, 7);
    }
}

TEST (VoicingPitchRulesTest, AChordTheLibraryCannotNameHasNoPitches)
{
    const auto chord = chordOf ({60, 61, 62, 63});
    // Confirms that the library has no name for this cluster; otherwise the empty results below
    // would prove nothing.
    ASSERT_EQ (chord.getChordType()->name, MusicTheory::ChordType::unknownName);
    // An unnamed chord leaves the context's chord null, so code that uses a context has to check
    // it first.
    EXPECT_EQ (makeVoicingContext (chord, majorScale (0)).chord, nullptr);
    EXPECT_TRUE (voiceChord (chord, {}, majorScale (0), (int) Mode::drop2).empty());
}

} // namespace
} // namespace Quorel::Core::Sequencer::Voicing
