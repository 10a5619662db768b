/*
 * Builds the table that maps favourite ids made of joined display names to ids made of a motion
 * type and a suffix. Fixed motions are listed directly, while pattern sets are gathered by walking
 * the library's expression, mood and genre trees. Both kinds pass through append, which filters
 * unusable pairs. The old ids are put together from the names the library holds at the time of the
 * call.
 */
#include "processor/preferences/LegacyMotionFavoriteAlias.h"

#include "theory/patterns/ExpressionSets.h"
#include "transforms/motion/Arpeggio.h"

namespace Quorel::UI::Layout
{
namespace
{

using Core::Data::ExpressionSets;

// The position of a name becomes the suffix of the current id, so the order must not change:
// "Medium" belongs to "motion_strummingTransform_2".
const char* const strumSpeedNames[] = {"Slower", "Slow", "Medium", "Fast", "Faster", "Random"};

juce::String joinLegacyName (std::initializer_list<juce::String> parts)
{
    juce::StringArray names;
    for (const auto& part : parts)
        names.add (part);
    return names.joinIntoString (ExpressionSets::pathSeparator);
}

void append (std::vector<LegacyMotionFavoriteAlias>& aliases, juce::String legacyId, juce::String currentId)
{
    // Drops pairs with an empty side, which cannot name a favourite, and pairs that would replace
    // an id by itself.
    if (legacyId.isNotEmpty() && currentId.isNotEmpty() && legacyId != currentId)
        aliases.push_back ({std::move (legacyId), std::move (currentId)});
}

/** The motion whose type names a pattern set of the given category. */
juce::String transformTypeOfCategory (const juce::String& setCategory)
{
    // Depends on the order of the category list. A category that is not in it yields -1 and falls
    // to the melodic motion, like the indexes without a case.
    switch (Core::Data::getExpressionCategories().indexOf (setCategory))
    {
        case 0:
            return "performancesTransform";
        case 2:
            return "rhythmsTransform";
        case 6:
            return "strummedSequencesTransform";
        default:
            return "melodicTransform";
    }
}

} // namespace

juce::String makeMotionFavoriteId (const juce::String& transformType, const juce::String& suffix)
{
    // Without a suffix the second underscore is left out too, as in "motion_divisiTransform".
    return "motion_" + transformType + (suffix.isEmpty() ? juce::String() : "_" + suffix);
}

std::vector<LegacyMotionFavoriteAlias> getLegacyMotionFavoriteAliases (const ExpressionSets& patternLibrary)
{
    std::vector<LegacyMotionFavoriteAlias> aliases;

    // The suffix is the index in this list, so the third pattern gets
    // "motion_arpeggioTransform_2"; reordering the names would point old favourites at other
    // patterns.
    const auto& arpeggioNames = Core::Sequencer::Arpeggio::Transform::getPatternNames();
    for (int i = 0; i < arpeggioNames.size(); ++i)
        append (aliases, joinLegacyName ({"Articulations", "Arpeggio", arpeggioNames[i]}),
                makeMotionFavoriteId ("arpeggioTransform", juce::String (i)));

    // Passages are identified by uuid, so their current ids do not depend on name or position.
    for (const auto& passage : patternLibrary.getPassages())
        if (passage != nullptr)
            append (aliases, joinLegacyName ({"Articulations", "Passages", passage->name}),
                    makeMotionFavoriteId ("passageTransform", passage->uuid.toString()));

    for (int i = 0; i < (int) std::size (strumSpeedNames); ++i)
        append (aliases, joinLegacyName ({"Articulations", "Strumming", strumSpeedNames[i]}),
                makeMotionFavoriteId ("strummingTransform", juce::String (i)));

    append (aliases, joinLegacyName ({"Articulations", "Bass Follow"}),
            makeMotionFavoriteId ("bassFollowTransform", {}));
    append (aliases, joinLegacyName ({"Articulations", "Divisi"}), makeMotionFavoriteId ("divisiTransform", {}));

    addExpressionMotionFavoriteAliases (aliases, patternLibrary, "Expressions", patternLibrary.getExpressionsTree());
    addExpressionMotionFavoriteAliases (aliases, patternLibrary, "Moods", patternLibrary.getMoodsTree());
    addExpressionMotionFavoriteAliases (aliases, patternLibrary, "Genres", patternLibrary.getGenresTree());

    return aliases;
}

void addExpressionMotionFavoriteAliases (std::vector<LegacyMotionFavoriteAlias>& aliases,
                                         const ExpressionSets& patternLibrary, const juce::String& categoryName,
                                         const juce::ValueTree& tree)
{
    const auto& separator = ExpressionSets::pathSeparator;

    patternLibrary.walkExpressionsTree (
        tree,
        [&] (const ExpressionSets::ExpressionWalkPath&, const juce::String& folderPath, ExpressionSets::SetPointer set)
        {
            if (set == nullptr)
                return;

            // Separators are added only after non-empty parts. With "/" standing for the
            // separator, category "Moods", folder "Dark" and set "Pulse" give "Moods/Dark/Pulse";
            // without a folder the result is "Moods/Pulse".
            auto legacyId = categoryName;
            if (categoryName.isNotEmpty())
                legacyId << separator;
            legacyId << folderPath;
            if (folderPath.isNotEmpty())
                legacyId << separator;
            legacyId << set->name;

            // The motion type comes from the set's own category, not from categoryName, which only
            // shapes the old id.
            append (aliases, legacyId,
                    makeMotionFavoriteId (transformTypeOfCategory (set->category), set->uuid.toString()));
        });
}

} // namespace Quorel::UI::Layout
