/*
 * Checks two fixed lookup tables, instrument category to index and chord progression to mood, both
 * of which need an exact match and answer an unknown key with an empty optional or an empty
 * string.
 */
#include "theory/scales/InstrumentAndMoodTables.h"

#include <gtest/gtest.h>

namespace MT = Quorel::Core::MusicTheory;

TEST (InstrumentAndMoodTablesTest, CategoryNamesAreCaseSensitive)
{
    EXPECT_EQ (MT::instrumentCategoryIndexes.size(), 6u);
    EXPECT_EQ (MT::findInstrumentCategoryIndex ("Piano"), 4);
    EXPECT_EQ (MT::findInstrumentCategoryIndex ("Bass"), 0);
    EXPECT_EQ (MT::findInstrumentCategoryIndex ("Synth"), 5);
    EXPECT_FALSE (MT::findInstrumentCategoryIndex ("piano").has_value());
    EXPECT_FALSE (MT::findInstrumentCategoryIndex ("").has_value());
}

TEST (InstrumentAndMoodTablesTest, UnknownProgressionsHaveNoMood)
{
    EXPECT_EQ (MT::progressionMoods.size(), 16u);
    EXPECT_EQ (MT::findProgressionMood ("I-V-vi-IV"), "Pop");
    EXPECT_EQ (MT::findProgressionMood ("i-V-i-iv"), "Dramatic");
    EXPECT_EQ (MT::findProgressionMood ("ii7-V7-I7"), "Jazz");
    // Case carries meaning in Roman numerals, where upper case marks major and lower case minor
    // chords. The lookup must not fold it: I-V-I-IV is unknown although i-V-i-iv is listed.
    EXPECT_EQ (MT::findProgressionMood ("i-v-vi-iv"), "");
    EXPECT_EQ (MT::findProgressionMood ("I-V-I-IV"), "");
    // The trailing blank is part of the key and is not trimmed.
    EXPECT_EQ (MT::findProgressionMood ("I-IV-V-I "), "");
}
