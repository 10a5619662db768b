/*
 * Spells a pitch class as text and measures the steps between two of them. Spelling on a letter
 * looks up the letter's own pitch class and counts accidentals from the signed difference, while
 * flat and sharp names are picked from strings stored at construction.
 */
#include "theory/core/Note.h"

#include <array>
#include <cstdlib>

namespace Quorel::Core::MusicTheory
{
namespace
{
int pitchClassOfLetter (const juce::String& letter) noexcept
{
    static constexpr std::array<std::pair<juce::juce_wchar, int>, 7> letters {
        {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}}};

    if (letter.length() == 1)
        for (const auto& [character, pitchClass] : letters)
            if (letter[0] == character)
                return pitchClass;

    return -1;
}
} // namespace

Note::Note (const juce::Uuid& uuidToUse, int pitch, bool accidental, const juce::String& plainName,
            const juce::String& flat, const juce::String& sharp) :
    uuid (uuidToUse),
    pitchClass (pitch), isAccidental (accidental), name (plainName), flatName (flat), sharpName (sharp)
{
}

// An empty name also counts as short, so the empty note gives its empty name.
juce::String Note::getFlatName() const { return name.length() < 2 ? name : flatName; }

juce::String Note::getSharpName() const { return name.length() < 2 ? name : sharpName; }

juce::String Note::getNameForLetter (const juce::String& letter) const
{
    const auto letterPitchClass = pitchClassOfLetter (letter);
    if (letterPitchClass < 0 || pitchClass < 0)
        return name;

    const auto difference = pitchClass - letterPitchClass;
    auto accidental = juce::String (difference < 0 ? "b" : "#");
    auto count = std::abs (difference);

    // The other way round the octave is shorter: pitch class 1 on "A" gives 1 - 9 = -8, so eight
    // flats become 12 - 8 = 4 sharps.
    if (count > 6)
    {
        accidental = difference < 0 ? "#" : "b";
        count = 12 - count;
    }

    return letter + juce::String::repeatedString (accidental, count);
}

int Note::getDistance (const Note& other) const noexcept { return std::abs (other.pitchClass - pitchClass); }

int Note::getIntervalTo (const Note& other) const noexcept
{
    const auto difference = other.pitchClass - pitchClass;
    // From B (11) to C (0) the difference is -11, which wraps to 1.
    return difference < 0 ? difference + 12 : difference;
}

} // namespace Quorel::Core::MusicTheory
