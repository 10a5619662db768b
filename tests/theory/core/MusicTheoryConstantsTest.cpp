/*
 * Pins the scale-degree function, the two degree maps and the name tables to fixed expected
 * values. The map test checks each map by itself and then reads one back through the other, so an
 * edit to one table that breaks their agreement fails here.
 */
#include "theory/core/MusicTheoryConstants.h"

#include <gtest/gtest.h>

namespace Quorel::Core::MusicTheory
{
namespace
{
TEST (MusicTheoryConstants, MajorScaleDegreeUsesTruncatingRemainder)
{
    // The remainder keeps the sign of the pitch: -12 leaves 0 and gives degree 1, but -10 leaves
    // -10, which is no scale step, and gives -1. A floored remainder would make it 2, the second
    // degree.
    static constexpr std::pair<int, int> cases[] {
        {60, 1},  {62, 2},  {64, 3}, {65, 4},  {67, 5},  {69, 6},   {71, 7},
        {61, -1}, {70, -1}, {0, 1},  {-12, 1}, {-1, -1}, {-13, -1}, {-10, -1},
    };

    for (const auto& [pitch, degree] : cases)
    {
        SCOPED_TRACE (pitch);
        EXPECT_EQ (getMajorScaleDegree (pitch), degree);
    }
}

TEST (MusicTheoryConstants, DegreeMapsAgreeWhereBothName)
{
    EXPECT_EQ (semitonesByDegree.size(), 30u);
    EXPECT_EQ (semitonesByDegree.at ("bb6"), 7);
    EXPECT_EQ (semitonesByDegree.at ("bb7"), 9);
    EXPECT_EQ (semitonesByDegree.at ("#13"), 22);

    for (const auto* missing : {"b1", "#7", "B3", ""})
        EXPECT_FALSE (semitonesByDegree.contains (missing)) << missing;

    // Names that share a count have one entry here: bb7 and 6 both stand for 9 semitones in the
    // other map, and 9 reads back as 6.
    EXPECT_EQ (degreeBySemitones.size(), 18u);
    EXPECT_EQ (degreeBySemitones.at (9), "6");
    EXPECT_EQ (degreeBySemitones.at (6), "b5");

    for (const auto missing : {1, 12, 16, 19, 22})
        EXPECT_FALSE (degreeBySemitones.contains (missing)) << missing;

    // Every named count reads back through the other map.
    for (const auto& [semitones, degree] : degreeBySemitones)
        EXPECT_EQ (semitonesByDegree.at (degree), semitones) << degree;
}

TEST (MusicTheoryConstants, NamedTexts)
{
    EXPECT_EQ (romanNumerals[9 % romanNumerals.size()], "III");
    EXPECT_EQ (intervalNames[0], "Unison");
    EXPECT_EQ (intervalNames[6], "Tritone");
    EXPECT_EQ (intervalNames[12], "Octave");

    EXPECT_EQ (nameSeparator.length(), 3);
    EXPECT_EQ (nameSeparator[1], (juce::juce_wchar) 0xb7);
    EXPECT_EQ (nameSeparator.toUTF8().sizeInBytes(), 5u); // two blanks, a two-byte middle dot, the terminator

    EXPECT_TRUE (nullUuid.isNull());
    EXPECT_EQ (nullUuid.toDashedString(), "00000000-0000-0000-0000-000000000000");
}

} // namespace
} // namespace Quorel::Core::MusicTheory
