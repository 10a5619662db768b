#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <map>

namespace Quorel::Core::MusicTheory
{
// These tables are inline variables so that every translation unit that includes this header sees them
// initialised before its own statics; they are never modified, so any thread may read them without a lock.

/** Numerals of the seven scale degrees; entry k names degree k + 1. Index modulo the size. */
inline const std::array<juce::String, 7> romanNumerals {"I", "II", "III", "IV", "V", "VI", "VII"};

/** Interval names indexed by semitones, 0 (unison) to 12 (octave). */
inline const std::array<juce::String, 13> intervalNames {
    "Unison", "Min Second", "Maj Second", "Min Third",   "Maj Third",   "Fourth", "Tritone",
    "Fifth",  "Min Sixth",  "Maj Sixth",  "Min Seventh", "Maj Seventh", "Octave"};

/** Semitones above the root of every formula degree text ("b3", "#11", ...). Keys are case-sensitive. */
inline const std::map<juce::String, int> semitonesByDegree {
    {"1", 0},    {"b2", 1},  {"2", 2},    {"#2", 3},   {"bb3", 2}, {"b3", 3},   {"3", 4},   {"#3", 5},
    {"b4", 4},   {"4", 5},   {"#4", 6},   {"b5", 6},   {"5", 7},   {"#5", 8},   {"bb6", 7}, {"b6", 8},
    {"6", 9},    {"#6", 10}, {"bb7", 9},  {"b7", 10},  {"7", 11},  {"b9", 13},  {"9", 14},  {"#9", 15},
    {"b11", 16}, {"11", 17}, {"#11", 18}, {"b13", 20}, {"13", 21}, {"#13", 22},
};

/** The degree text that names a semitone count; counts without a name (1, 12, 16, 19, 22) are absent. */
inline const std::map<int, juce::String> degreeBySemitones = []
{
    // The first name listed for a count wins, so 9 reads "6" rather than "bb7".
    static constexpr std::pair<int, const char*> names[] {
        {0, "1"}, {13, "b9"}, {2, "2"},   {14, "9"},   {3, "b3"}, {15, "#9"}, {4, "3"},
        {5, "4"}, {17, "11"}, {6, "b5"},  {18, "#11"}, {7, "5"},  {8, "#5"},  {20, "b13"},
        {9, "6"}, {9, "bb7"}, {21, "13"}, {10, "b7"},  {11, "7"},
    };

    std::map<int, juce::String> result;
    for (const auto& [semitones, degree] : names)
        result.emplace (semitones, degree);
    return result;
}();

/** Folder, type, category and source of the chord sets read from the detection folder. */
inline const juce::String detectLabel {"Detect"};

/** Folder, type, category and source of the chord sets read from the user folder. */
inline const juce::String userLabel {"User"};

/** Joins the parts of a composed display name: a blank, a middle dot and a blank. */
inline const juce::String nameSeparator {juce::CharPointer_UTF8 (" \xc2\xb7 ")};

/** Characters stripped from chord notation texts before they are compared. */
inline const juce::String notationTrimCharacters {" \t\r\n()"};

/** The all-zero identifier: the absence of an identity wherever one is optional. */
inline const juce::Uuid nullUuid {juce::String()};

/** The degree (1 to 7) of the pitch's pitch class in C major, or -1 for a black key or a negative remainder. */
int getMajorScaleDegree (int pitch) noexcept;

} // namespace Quorel::Core::MusicTheory
