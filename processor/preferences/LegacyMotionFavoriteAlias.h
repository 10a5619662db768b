#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace Quorel::Core::Data
{
class ExpressionSets;
}

namespace Quorel::UI::Layout
{

/** A motion favourite saved under the name of its place in the old motion browser, and the id
    that replaces it. */
struct LegacyMotionFavoriteAlias
{
    juce::String legacyId;
    juce::String currentId;
};

/** "motion_" + type, then "_" + suffix when there is one. */
juce::String makeMotionFavoriteId (const juce::String& transformType, const juce::String& suffix);

/** Every alias: arpeggio patterns, passages, strum speeds, bass follow, divisi, then the sets of
    the trees "Expressions", "Moods" and "Genres". */
std::vector<LegacyMotionFavoriteAlias>
getLegacyMotionFavoriteAliases (const Core::Data::ExpressionSets& patternLibrary);

/** Appends one alias per set of the tree, named after the category, its folder path and the set. */
void addExpressionMotionFavoriteAliases (std::vector<LegacyMotionFavoriteAlias>& aliases,
                                         const Core::Data::ExpressionSets& patternLibrary,
                                         const juce::String& categoryName, const juce::ValueTree& tree);

} // namespace Quorel::UI::Layout
