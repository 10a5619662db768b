#include "transforms/expression/PhraseScale.h"

#include "theory/core/ChordsData.h"
#include "theory/scales/ScalesData.h"

#include <gtest/gtest.h>

namespace Quorel::Core::Sequencer::Testing
{
namespace
{
using namespace Expression::PhraseScale;

ScalePtr scaleNamed (const char* name) { return MusicTheory::ScalesData::loadBuiltIn().getScaleByName (name); }

std::string nameOf (const ScalePtr& scale) { return scale != nullptr ? scale->getName().toStdString() : "none"; }

/** The scale found for a chord the library names from its pitches. */
ScalePtr findFor (const std::vector<int>& pitches, const ScalePtr& chordScale, int playMode, bool linear)
{
    const auto chord = MusicTheory::ChordsData::getInstance()->getChordForMidiNotes (pitches);
    return findPhraseScale (pitches, chord->getRoot(), chord->getType(), chordScale, playMode, linear);
}

TEST (PhraseScaleTest, ThePlayModeChoosesWhereTheScaleComesFrom)
{
    const auto chordScale = scaleNamed ("C Major scale");
    EXPECT_EQ (findFor ({60, 64, 67}, chordScale, 1, false), chordScale);
    EXPECT_EQ (findFor ({60, 64, 67}, nullptr, 1, false), nullptr);
    EXPECT_EQ (findFor ({60, 64, 67}, chordScale, 2, false), nullptr);
    EXPECT_EQ (findPhraseScale ({}, nullptr, nullptr, chordScale, 0, false), nullptr);
}

TEST (PhraseScaleTest, AChordTypeNamesTheScaleOnItsRoot)
{
    struct Case
    {
        std::vector<int> pitches;
        const char* scale;
    };

    const Case cases[] = {
        {{60, 64, 67}, "C Major scale"},     {{57, 60, 64, 67}, "A Minor scale"},
        {{59, 62, 65}, "B Locrian mode"},    {{60, 64, 68}, "C Lydian Augmented #2 scale"},
        {{62, 66, 69, 73}, "D Major scale"},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.scale);
        EXPECT_EQ (nameOf (findFor (testCase.pitches, nullptr, 0, false)), testCase.scale);
    }
}

TEST (PhraseScaleTest, OtherChordsTakeTheBestRankedSevenNoteScaleOnTheirRoot)
{
    // A sus4 chord has no row of its own; so has a chord the library cannot name.
    const std::vector<std::vector<int>> chords = {{60, 65, 67}, {60, 61, 66}};

    for (const auto& pitches : chords)
    {
        const auto scale = findPhraseScale (pitches, nullptr, nullptr, nullptr, 0, false);
        ASSERT_NE (scale, nullptr);
        EXPECT_EQ (scale->getRootNote()->pitchClass, 0);
        EXPECT_TRUE (scale->hasSevenNotes());
    }

    const auto sus4 = findFor ({60, 65, 67}, nullptr, 0, false);
    ASSERT_NE (sus4, nullptr);
    EXPECT_EQ (sus4->getRootNote()->pitchClass, 0);
    EXPECT_EQ (sus4->countNotesInScale ({60, 65, 67}), 3);
}

TEST (PhraseScaleTest, ALinearPhraseTakesTheModeClosestToTheChordScale)
{
    struct Case
    {
        std::vector<int> pitches;
        const char* chordScale;
        const char* scale;
    };

    const Case cases[] = {
        // Every mode on C that holds the triad; C major itself has no note outside C major.
        {{60, 64, 67}, "C Major scale", "C Major scale"},
        // Over C major, D minor is played in D Dorian.
        {{62, 65, 69}, "C Major scale", "D Dorian mode"},
        // C minor over C harmonic minor stays in its family.
        {{60, 63, 67}, "C Harmonic Minor scale", "C Harmonic Minor scale"},
        // Without a chord scale, C major is the reference.
        {{62, 65, 69}, nullptr, "D Dorian mode"},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.scale);
        const auto chordScale = testCase.chordScale != nullptr ? scaleNamed (testCase.chordScale) : nullptr;
        EXPECT_EQ (nameOf (findFor (testCase.pitches, chordScale, 0, true)), testCase.scale);
    }
}

TEST (PhraseScaleTest, PitchesMoveDegreeByDegreeIntoTheTargetScale)
{
    const auto major = scaleNamed ("C Major scale");
    const auto aMinor = scaleNamed ("A Minor scale");

    // The major third has no place in minor and takes minor's third; A lies nearer below.
    EXPECT_EQ (mapPitchesToScale ({60, 64, 67}, major, aMinor, true), (std::vector<int> {57, 60, 64}));
    EXPECT_EQ (mapPitchesToScale ({60, 64, 67}, major, aMinor, false), (std::vector<int> {69, 72, 76}));

    // Equal pitches after the mapping appear once; a missing scale maps nothing.
    EXPECT_EQ (mapPitchesToScale ({64, 63, 60}, major, scaleNamed ("C Minor scale"), true),
               (std::vector<int> {60, 63}));
    EXPECT_TRUE (mapPitchesToScale ({60, 64}, major, nullptr, true).empty());
    EXPECT_TRUE (mapPitchesToScale ({60, 64}, nullptr, aMinor, true).empty());

    EXPECT_EQ (distinctPitchClasses ({60, 72, 64, 61}), (std::vector<int> {0, 4, 1}));
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
