/*
 * Checks scale types, which describe a scale without a root, as the built-in table defines them.
 * Intervals, numerals and the minor flag derive from a type's formula, the mode label from its
 * family and degree, and other values are returned as the table stores them.
 */
#include "theory/scales/ScalesData.h"

#include <gtest/gtest.h>

namespace MT = Quorel::Core::MusicTheory;

namespace
{
std::shared_ptr<const MT::ScaleType> typeNamed (const char* name)
{
    auto type = MT::ScalesData::loadBuiltIn().getScaleTypeByName (name);
    EXPECT_NE (type, nullptr) << name;
    return type;
}

// JUCE's string list becomes a vector so that whole lists can be compared and printed by the test
// framework.
std::vector<juce::String> toVector (const juce::StringArray& texts) { return {texts.begin(), texts.end()}; }
} // namespace

// The decision rests on the formula's text, not on semitones or on the scale's name. A scale with
// both thirds is therefore minor when "b3" is listed before "3", and one without a third is not
// minor.
TEST (ScaleTypeTest, IsMinorLooksAtTheFirstEntryThatMentionsTheThird)
{
    struct Case
    {
        const char* name;
        bool minor;
    };
    static constexpr Case cases[] {
        {"Major Blues Hexatonic Scale", true}, // 1 2 b3 3 5 6: "b3" comes first
        {"Phrygian b4 scale", true},
        {"Minor scale", true},
        {"Super-Locrian bb3 scale", false}, // "bb3" is not "b3"
        {"Hirajoshi Scale", false},
        {"Egyptian Pentatonic scale", false}, // no third at all
        {"Major scale", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (typeNamed (c.name)->isMinor(), c.minor);
    }
}

// The label is the family name with a capital first letter, two blanks and the ordinal of the
// degree.
TEST (ScaleTypeTest, ModeLabelNamesFamilyAndOrdinalDegree)
{
    EXPECT_EQ (typeNamed ("Minyo Scale")->getModeLabel(), "Ryo  3rd");
    EXPECT_EQ (typeNamed ("Whole Tone")->getModeLabel(), "Whole  1st");
    EXPECT_EQ (typeNamed ("Super-Locrian Diminished scale")->getModeLabel(), "Harmonic minor  7th");
    EXPECT_EQ (typeNamed ("Lydian b3 scale")->getParentScaleName(), "Harmonic major");

    struct Case
    {
        int number;
        const char* text;
    };
    // The last two digits decide before the last one: 112 ends in 12 and takes "th", while 103
    // ends in 03 and takes "rd".
    static constexpr Case ordinals[] {{1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},     {11, "11th"},
                                      {12, "12th"}, {13, "13th"}, {21, "21st"}, {112, "112th"}, {103, "103rd"}};
    for (const auto& c : ordinals)
        EXPECT_EQ (MT::ScaleType::toOrdinal (c.number), c.text) << c.number;
}

// Numerals ignore accidentals, so b3 and 3 both become "III", while the intervals keep them apart
// as 3 and 4.
TEST (ScaleTypeTest, IntervalsAndNumeralsFollowTheFormula)
{
    const auto blues = typeNamed ("Major Blues Hexatonic Scale");
    EXPECT_EQ (blues->getIntervals(), (std::vector<int> {0, 2, 3, 4, 7, 9}));
    EXPECT_EQ (toVector (blues->getNumerals()), (std::vector<juce::String> {"I", "II", "III", "III", "V", "VI"}));

    EXPECT_EQ (typeNamed ("Persian mode 7")->getIntervals(), (std::vector<int> {0, 1, 2, 5, 6, 7, 9}));
    // Raised degrees add a semitone: the raised third is 4 + 1 = 5 and the raised sixth is 9 + 1 =
    // 10.
    EXPECT_EQ (typeNamed ("Persian mode 5")->getIntervals(), (std::vector<int> {0, 2, 5, 6, 7, 10, 11}));
    EXPECT_EQ (toVector (typeNamed ("Lydian mode")->getNumerals()),
               (std::vector<juce::String> {"I", "II", "III", "IV", "V", "VI", "VII"}));
}

// Line breaks and trailing blanks survive loading, so comparisons with these texts have to include
// them. The family name is kept in lower case here, unlike in the mode label.
TEST (ScaleTypeTest, RowValuesAreReadAsStored)
{
    const auto superLocrian = typeNamed ("Super-Locrian Diminished bb3 scale");
    EXPECT_EQ (superLocrian->getModDisplayName(), "super-locrian\ndiminished bb3");
    EXPECT_EQ (superLocrian->getAltNames()[superLocrian->getAltNames().size() - 1], "Super-Locrian bb3 bb7 ");
    EXPECT_EQ (superLocrian->getParentScale(), "neapolitan minor");
    EXPECT_EQ (superLocrian->getDegree(), 7);
    EXPECT_EQ (superLocrian->getIndex(), 41);

    const auto acoustic = typeNamed ("Acoustic scale");
    EXPECT_EQ (toVector (acoustic->getStyles()),
               (std::vector<juce::String> {"Positive", "Folk", "World Music", "Jazzy"}));
    EXPECT_EQ (acoustic->getPriority(), 30);
    EXPECT_FALSE (acoustic->isToBeDetermined());
    EXPECT_EQ (toVector (typeNamed ("Minor scale")->getAltNames()),
               (std::vector<juce::String> {"Natural Minor scale", "Aeolian mode"}));
}
