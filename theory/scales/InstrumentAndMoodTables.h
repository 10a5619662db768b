#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>

namespace Quorel::Core::MusicTheory
{
/** The number of each built-in instrument category. Names are case-sensitive. */
inline const std::map<juce::String, int> instrumentCategoryIndexes {
    {"Bass", 0}, {"Guitar", 1}, {"Hybrid", 2}, {"Orchestra", 3}, {"Piano", 4}, {"Synth", 5},
};

/** A mood word for common progressions, keyed as the built-in chord sets spell them (case matters: "I" vs "i"). */
inline const std::map<juce::String, juce::String> progressionMoods {
    {"I-ii-iii-IV-V", "Playful"}, {"I-iii7-vi-IV", "Longing"}, {"I-IV-I-V", "Resolving"},    {"I-IV-ii-V", "Happy"},
    {"I-IV-V-I", "Blessed"},      {"I-IV-V-IV", "Journey"},    {"I-IV-vi-V", "Joyful"},      {"i-V-i-iv", "Dramatic"},
    {"I-V-vi-IV", "Pop"},         {"i-VI-III-VII", "Ballad"},  {"I-vi-IV-V", "Triumphant"},  {"I-VII-I", "Lifting"},
    {"ii-V-I-vi", "Reflective"},  {"ii7-V7-I7", "Jazz"},       {"vi-IV-I-V", "Sentimental"}, {"vi-V-IV-V", "Tender"},
};

/** The index of an instrument category, or nothing for a name that is not one. */
inline std::optional<int> findInstrumentCategoryIndex (const juce::String& category)
{
    const auto found = instrumentCategoryIndexes.find (category);
    if (found == instrumentCategoryIndexes.end())
        return std::nullopt;
    return found->second;
}

/** The mood of a progression, or the empty text when the table has none, so a chord-set list shows no mood. */
inline juce::String findProgressionMood (const juce::String& progression)
{
    const auto found = progressionMoods.find (progression);
    return found != progressionMoods.end() ? found->second : juce::String();
}

} // namespace Quorel::Core::MusicTheory
