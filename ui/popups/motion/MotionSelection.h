#pragma once

#include <juce_core/juce_core.h>

namespace Quorel::UI::Layout
{

/** Where a motion sits in the motion browser's columns. */
struct SelectionPath
{
    /** A MotionPopUpComponent::BaseMenu value, -1 for none. */
    int menu = -1;
    /** Row indices in columns 1 to 3, -1 for none. */
    int level1 = -1, level2 = -1, level3 = -1;
    /** The index of an articulation motion within its kind, otherwise -1. */
    int item = -1;

    bool operator== (const SelectionPath& other) const noexcept
    {
        return menu == other.menu && level1 == other.level1 && level2 == other.level2 && level3 == other.level3
               && item == other.item;
    }
};

/** What every entry of the motion preview list carries. */
struct PreviewEntry
{
    /** The pattern index of an articulation, 0 for bass follow and divisi, the position in the full
        list for an expression set. */
    int id = 0;
    SelectionPath path;
    juce::String text;
    /** The expression set; null for articulations. */
    juce::Uuid patternUuid;
};

namespace Motions
{
enum BaseMenu
{
    all = 0,
    favourites,
    articulations,
    expressions,
    moods,
    genres,
    createUserTrack
};

enum Articulation
{
    arpeggio = 0,
    passages,
    strumming,
    chordFollow,
    bassFollow,
    divisi,
    userTrack
};

/** The column-0 rows, by BaseMenu value. */
const juce::StringArray& getBaseMenuNames();
/** The seven articulation kinds, by Articulation value. */
const juce::StringArray& getArticulationNames();
/** "Slower" to "Random"; a profile's index is its value. */
const juce::StringArray& getStrummingProfileNames();

/** The favourite id of an expression set: "motion_", the type name of its category, "_", the uuid. */
juce::String getMotionFavoriteId (const juce::String& typeName, const juce::Uuid& uuid);
/** The type name of an expression category index. */
juce::String getExpressionTypeName (int categoryIndex);
} // namespace Motions

} // namespace Quorel::UI::Layout
