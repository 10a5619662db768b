/*
 * Supplies the fixed row names of the motion browser and builds the ids that expression sets have
 * as favourites. Each name list is a function-local static, built on the first call and then
 * handed out by reference. The menu and articulation names must stay in the order of their enums,
 * whose values are their indices.
 */
#include "ui/popups/motion/MotionSelection.h"

namespace Quorel::UI::Layout::Motions
{

const juce::StringArray& getBaseMenuNames()
{
    static const juce::StringArray names {"All",   "Favourites", "Articulations",    "Expressions",
                                          "Moods", "Genres",     "Create User Track"};
    return names;
}

const juce::StringArray& getArticulationNames()
{
    static const juce::StringArray names {"Arpeggio",    "Passages", "Strumming", "Chord Follow",
                                          "Bass Follow", "Divisi",   "User Track"};
    return names;
}

const juce::StringArray& getStrummingProfileNames()
{
    static const juce::StringArray names {"Slower", "Slow", "Medium", "Fast", "Faster", "Random"};
    return names;
}

juce::String getExpressionTypeName (int categoryIndex)
{
    // Any index other than 0, 2 and 6, negative ones included, gives the melodic name.
    switch (categoryIndex)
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

juce::String getMotionFavoriteId (const juce::String& typeName, const juce::Uuid& uuid)
{
    return "motion_" + typeName + "_" + uuid.toString();
}

} // namespace Quorel::UI::Layout::Motions
