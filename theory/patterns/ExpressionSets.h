#pragma once

#include "theory/patterns/ExpressionSet.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace Quorel::Core::Data
{

/** The pattern library: expression sets organised in three category trees, and passages.

    Tree nodes below a root are categories, then sub-categories, then folders and sets. A node
    with a "Uuid" property is a set, which refers to a record of the flat set list; any other
    node is a folder named by its type. The library is read-only once built, so any thread may
    read it. Lookups that find nothing return empty pointers and empty lists.
*/
class ExpressionSets
{
public:
    using SetPointer = std::shared_ptr<ExpressionSet>;
    using SetList = std::vector<SetPointer>;

    /** Where a set was found by a walk: the child index at levels 1 to 3 (-1 above the set) and
        the set's index among its siblings. */
    struct ExpressionWalkPath
    {
        int32_t category = -1;
        int32_t subcategory = -1;
        int32_t folder = -1;
        int32_t set = -1;
    };

    using WalkCallback = std::function<void (const ExpressionWalkPath&, const juce::String& folderPath, SetPointer)>;

    static constexpr const char* uuidProperty = "Uuid";

    /** The separator of folder paths: a blank, a middle dot, a blank. */
    static const juce::String pathSeparator;

    /** An empty library. */
    ExpressionSets();

    /** A library of the given trees, sets and passages. */
    ExpressionSets (juce::ValueTree expressions, juce::ValueTree moods, juce::ValueTree genres, SetList sets,
                    SetList passages);

    const juce::ValueTree& getExpressionsTree() const noexcept { return expressionsTree; }
    const juce::ValueTree& getMoodsTree() const noexcept { return moodsTree; }
    const juce::ValueTree& getGenresTree() const noexcept { return genresTree; }

    /** Calls back for every set node of the tree, depth first, with the folder path that leads
        to it. The set is empty when the library has no set of the node's uuid. */
    void walkExpressionsTree (juce::ValueTree tree, const WalkCallback& callback) const;

    /** Every set of the three trees, in walk order (empty entries included); listed once, as the
        library is made, since its trees and sets stay as they were given. */
    const SetList& getAllExpressions() const noexcept { return allExpressions; }

    /** The set of the uuid; empty when the library has none. */
    SetPointer getExpressionSet (const juce::Uuid& uuid) const;

    /** The passage of the uuid; empty when the library has none. */
    SetPointer getPassage (const juce::Uuid& uuid) const;

    const SetList& getPassages() const noexcept { return passages; }

    static juce::StringArray getChildTypeNames (const juce::ValueTree& node);
    static juce::StringArray getCategoryNames (juce::ValueTree tree);
    static juce::StringArray getSubcategoryNames (const juce::ValueTree& tree, int category);
    static juce::StringArray getSetNames (const juce::ValueTree& tree, int category, int subcategory);

    /** The node's "Uuid" as a uuid (hex digits read, other characters skipped); null when absent. */
    static juce::Uuid getUuid (const juce::ValueTree& node);

    /** True when the sub-category node has at least one folder child. */
    static bool hasSubfolders (const juce::ValueTree& tree, int category, int subcategory);

    /** The sets under a sub-category, or under one of its folders when folder >= 0: each set
        child, and the children of each folder child. Unknown uuids give empty entries. */
    SetList getExpressionSets (const juce::ValueTree& tree, int category, int subcategory, int folder) const;

private:
    using Index = std::map<juce::Uuid, int32_t>;

    static Index buildIndex (const SetList& list);
    static SetPointer lookUp (const Index& index, const SetList& list, const juce::Uuid& uuid);
    void visit (const juce::ValueTree& node, int level, const juce::String& folderPath, ExpressionWalkPath path,
                const WalkCallback& callback) const;

    Index setIndexByUuid;
    SetList sets;
    juce::ValueTree expressionsTree;
    juce::ValueTree moodsTree;
    juce::ValueTree genresTree;
    Index passageIndexByUuid;
    SetList passages;
    SetList allExpressions;
};

} // namespace Quorel::Core::Data
