/*
 * Resolves the set nodes of three category trees to records of a flat list, through an index from
 * uuid to list position. The constructor builds the indexes, then lists the sets of all three
 * trees once; after that the methods only read. Walks and queries tell sets from folders by the
 * uuid property alone and pass on an empty pointer where a uuid has no record.
 */
#include "theory/patterns/ExpressionSets.h"

namespace Quorel::Core::Data
{
namespace
{
/** The "Uuid" key made once: each conversion of the text would look it up in the string pool. */
const juce::Identifier& uuidKey()
{
    static const juce::Identifier key (ExpressionSets::uuidProperty);
    return key;
}

/** Every set node under the node, depth first in walk order, without the folder paths of a walk. */
void collectSets (const juce::ValueTree& node, const ExpressionSets& library, ExpressionSets::SetList& all)
{
    for (const auto& child : node)
    {
        if (const auto* uuid = child.getPropertyPointer (uuidKey()))
            all.push_back (library.getExpressionSet (juce::Uuid (uuid->toString())));
        else
            collectSets (child, library, all);
    }
}
} // namespace

const juce::String ExpressionSets::pathSeparator = juce::String (" ") + juce::String::charToString (0x00b7) + " ";

ExpressionSets::ExpressionSets() :
    ExpressionSets (juce::ValueTree ("Expressions"), juce::ValueTree ("Moods"), juce::ValueTree ("Genres"), {}, {})
{
}

ExpressionSets::ExpressionSets (juce::ValueTree expressions, juce::ValueTree moods, juce::ValueTree genres,
                                SetList setList, SetList passageList) :
    setIndexByUuid (buildIndex (setList)),
    sets (std::move (setList)), expressionsTree (std::move (expressions)), moodsTree (std::move (moods)),
    genresTree (std::move (genres)), passageIndexByUuid (buildIndex (passageList)), passages (std::move (passageList))
{
    // Needs the index and the sets in place, since collectSets looks up every uuid through this
    // object.
    for (const auto* tree : {&expressionsTree, &moodsTree, &genresTree})
        collectSets (*tree, *this, allExpressions);
}

ExpressionSets::Index ExpressionSets::buildIndex (const SetList& list)
{
    Index index;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] != nullptr)
            index.emplace (list[i]->uuid, static_cast<int32_t> (i));
    return index;
}

ExpressionSets::SetPointer ExpressionSets::lookUp (const Index& index, const SetList& list, const juce::Uuid& uuid)
{
    // An unknown uuid finds nothing; it must not stand in for the first entry.
    const auto found = index.find (uuid);
    if (found == index.end() || found->second < 0 || static_cast<size_t> (found->second) >= list.size())
        return {};

    return list[static_cast<size_t> (found->second)];
}

ExpressionSets::SetPointer ExpressionSets::getExpressionSet (const juce::Uuid& uuid) const
{
    return lookUp (setIndexByUuid, sets, uuid);
}

ExpressionSets::SetPointer ExpressionSets::getPassage (const juce::Uuid& uuid) const
{
    return lookUp (passageIndexByUuid, passages, uuid);
}

void ExpressionSets::walkExpressionsTree (juce::ValueTree tree, const WalkCallback& callback) const
{
    // The children of the root are level 1, and the root's own type does not appear in folder
    // paths.
    visit (tree, 1, {}, {}, callback);
}

// The path is passed by value, so what a deeper level writes is gone when the walk returns to its
// parent.
void ExpressionSets::visit (const juce::ValueTree& node, int level, const juce::String& folderPath,
                            ExpressionWalkPath path, const WalkCallback& callback) const
{
    for (int k = 0; k < node.getNumChildren(); ++k)
    {
        const auto child = node.getChild (k);

        // A set directly in a sub-category sits at level 3, so its index lands in both folder and
        // set: child 3 of sub-category 2 in category 1 reports 1, 2, 3, 3. Folders below level 3
        // show only in the folder path.
        if (level == 1)
            path.category = k;
        else if (level == 2)
            path.subcategory = k;
        else if (level == 3)
            path.folder = k;

        if (child.hasProperty (uuidKey()))
        {
            path.set = k;
            if (callback)
                callback (path, folderPath, getExpressionSet (getUuid (child)));
            continue;
        }

        const auto type = child.getType().toString();
        const auto childPath = folderPath.isEmpty() ? type : folderPath + pathSeparator + type;
        visit (child, level + 1, childPath, path, callback);
    }
}

juce::StringArray ExpressionSets::getChildTypeNames (const juce::ValueTree& node)
{
    juce::StringArray names;
    for (const auto& child : node)
        names.add (child.getType().toString());
    return names;
}

juce::StringArray ExpressionSets::getCategoryNames (juce::ValueTree tree) { return getChildTypeNames (tree); }

juce::StringArray ExpressionSets::getSubcategoryNames (const juce::ValueTree& tree, int category)
{
    // An index out of range gives an invalid node without children, and so an empty list.
    return getChildTypeNames (tree.getChild (category));
}

juce::StringArray ExpressionSets::getSetNames (const juce::ValueTree& tree, int category, int subcategory)
{
    // Folders directly under the sub-category are named along with the sets.
    return getChildTypeNames (tree.getChild (category).getChild (subcategory));
}

juce::Uuid ExpressionSets::getUuid (const juce::ValueTree& node)
{
    const auto* uuid = node.getPropertyPointer (uuidKey());
    return uuid != nullptr ? juce::Uuid (uuid->toString()) : juce::Uuid::null();
}

bool ExpressionSets::hasSubfolders (const juce::ValueTree& tree, int category, int subcategory)
{
    for (const auto& child : tree.getChild (category).getChild (subcategory))
        if (!child.hasProperty (uuidKey()))
            return true;

    return false;
}

ExpressionSets::SetList ExpressionSets::getExpressionSets (const juce::ValueTree& tree, int category, int subcategory,
                                                           int folder) const
{
    auto node = tree.getChild (category).getChild (subcategory);
    // A negative folder means the whole sub-category.
    if (folder >= 0)
        node = node.getChild (folder);

    SetList result;
    for (const auto& child : node)
    {
        if (child.hasProperty (uuidKey()))
        {
            result.push_back (getExpressionSet (getUuid (child)));
            continue;
        }

        // Folders are opened one level deep only. A grandchild without a uuid is looked up by the
        // null uuid rather than searched further.
        for (const auto& grandChild : child)
            result.push_back (getExpressionSet (getUuid (grandChild)));
    }

    return result;
}

} // namespace Quorel::Core::Data
