/*
 * Checks the library that holds expression sets and arranges them in folder trees. The tree nodes
 * carry uuids while the sets come in a separate list; a walk joins the two by looking up the uuid
 * of each set node and reports null where the library has no such set. The fixture builds one
 * small library with sets at two depths, both ways of writing a uuid and one unknown uuid. A
 * default-constructed library is queried separately.
 */
#include "theory/patterns/ExpressionSets.h"

#include <gtest/gtest.h>

namespace Quorel::Core::Data
{
namespace
{

using SetPointer = ExpressionSets::SetPointer;

// Each call draws a new random uuid, so a set is tied to its tree node by that uuid and not by its
// name.
SetPointer makeSet (const juce::String& name)
{
    auto set = std::make_shared<ExpressionSet>();
    set->uuid = juce::Uuid();
    set->name = name;
    return set;
}

// Writes the uuid either as plain hexadecimal digits or dashed and in braces, the two forms that
// getUuid has to read. The node's type serves as its display name.
juce::ValueTree setNode (const juce::String& type, const juce::Uuid& uuid, bool dashed = false)
{
    juce::ValueTree node {juce::Identifier (type)};
    node.setProperty (ExpressionSets::uuidProperty, dashed ? "{" + uuid.toDashedString() + "}" : uuid.toString(),
                      nullptr);
    return node;
}

// Copies of a ValueTree share one underlying node, so appending the copies from the list attaches
// the given children themselves. A node can have one parent at a time. The null argument means
// that no undo manager records the change.
juce::ValueTree folder (const juce::String& type, std::initializer_list<juce::ValueTree> children)
{
    juce::ValueTree node {juce::Identifier (type)};
    for (const auto& child : children)
        node.appendChild (child, nullptr);
    return node;
}

// One call of the walk's callback. The values are stored as copies so that they can be compared
// after the walk has ended.
struct Visit
{
    ExpressionSets::ExpressionWalkPath path;
    juce::String folderPath;
    SetPointer set;
};

/** Expressions: A / B / C / X, A / B / Y, A / D / Z, and a set whose uuid the library lacks;
    Moods: M / N / W. */
class ExpressionSetsTest : public ::testing::Test
{
protected:
    // Y is the one node written with a dashed uuid. Lost gets a fresh uuid that belongs to no set,
    // Genres is a root without children, and the passage goes into its own list and appears in no
    // tree.
    ExpressionSetsTest() :
        x (makeSet ("X")), y (makeSet ("Y")), z (makeSet ("Z")), w (makeSet ("W")), passage (makeSet ("Run")),
        library (
            folder ("Expressions",
                    {folder ("A", {folder ("B", {folder ("C", {setNode ("X", x->uuid)}), setNode ("Y", y->uuid, true)}),
                                   folder ("D", {setNode ("Z", z->uuid), setNode ("Lost", juce::Uuid())})})}),
            folder ("Moods", {folder ("M", {folder ("N", {setNode ("W", w->uuid)})})}), juce::ValueTree ("Genres"),
            {x, y, z, w}, {passage})
    {
    }

    std::vector<Visit> walk (const juce::ValueTree& tree) const
    {
        std::vector<Visit> visits;
        library.walkExpressionsTree (tree,
                                     [&] (const auto& path, const auto& folderPath, auto set) {
                                         visits.push_back ({path, folderPath, std::move (set)});
                                     });
        return visits;
    }

    // Members are initialised in the order of declaration, and the trees built for the library
    // read the uuids of these sets, so they must stay declared before it.
    SetPointer x, y, z, w, passage;
    ExpressionSets library;
};

TEST_F (ExpressionSetsTest, WalkGivesPathsAndFolderPaths)
{
    const auto dot = ExpressionSets::pathSeparator;
    EXPECT_EQ (dot, juce::String (" ") + juce::String::charToString (0x00b7) + " ");

    const auto visits = walk (library.getExpressionsTree());
    ASSERT_EQ (visits.size(), 4u);

    struct Expected
    {
        int category, subcategory, folder, set;
        juce::String folderPath;
        SetPointer set_;
    };

    // Category and subcategory are the child indices on the two upper levels. X is child 0 of
    // folder C, itself child 0 of B. Y lies directly below B as its second child, and such a set
    // reports its own index as both folder and set, here 1 and 1.
    const Expected expected[] = {
        {0, 0, 0, 0, "A" + dot + "B" + dot + "C", x},
        {0, 0, 1, 1, "A" + dot + "B", y},
        {0, 1, 0, 0, "A" + dot + "D", z},
        {0, 1, 1, 1, "A" + dot + "D", nullptr}, // a set the library does not hold
    };

    for (size_t i = 0; i < visits.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (visits[i].path.category, expected[i].category);
        EXPECT_EQ (visits[i].path.subcategory, expected[i].subcategory);
        EXPECT_EQ (visits[i].path.folder, expected[i].folder);
        EXPECT_EQ (visits[i].path.set, expected[i].set);
        EXPECT_EQ (visits[i].folderPath, expected[i].folderPath);
        EXPECT_EQ (visits[i].set, expected[i].set_);
    }

    const auto all = library.getAllExpressions();
    // The trees are read in turn, Expressions before Moods, and the unknown set keeps its place as
    // null. Code that uses this list must therefore check its entries.
    EXPECT_EQ (all, (ExpressionSets::SetList {x, y, z, nullptr, w}));
}

TEST_F (ExpressionSetsTest, LookupsFindOnlyTheirOwnUuid)
{
    EXPECT_EQ (library.getExpressionSet (z->uuid), z);
    EXPECT_EQ (library.getPassage (passage->uuid), passage);

    // A uuid the library lacks gives nothing, not the first entry.
    EXPECT_EQ (library.getExpressionSet (juce::Uuid()), nullptr);
    // Sets and passages are looked up apart from each other, so the uuid of one kind finds nothing
    // among the other.
    EXPECT_EQ (library.getExpressionSet (passage->uuid), nullptr);
    EXPECT_EQ (library.getPassage (x->uuid), nullptr);
    EXPECT_EQ (library.getPassages(), (ExpressionSets::SetList {passage}));

    EXPECT_EQ (ExpressionSets::getUuid (setNode ("S", y->uuid, true)), y->uuid);
    // A node without the uuid property gives the null uuid instead of a random one, which a
    // default-constructed juce::Uuid would be.
    EXPECT_TRUE (ExpressionSets::getUuid (juce::ValueTree ("Folder")).isNull());
}

TEST_F (ExpressionSetsTest, NamesFoldersAndSetLists)
{
    const auto& tree = library.getExpressionsTree();

    EXPECT_EQ (ExpressionSets::getCategoryNames (tree), juce::StringArray ({"A"}));
    EXPECT_EQ (ExpressionSets::getSubcategoryNames (tree, 0), juce::StringArray ({"B", "D"}));
    // The names are those of the direct children, folders and sets alike: folder C stands beside
    // set Y.
    EXPECT_EQ (ExpressionSets::getSetNames (tree, 0, 0), juce::StringArray ({"C", "Y"}));
    // An index past the last child gives an empty list, and the queries below treat an unknown
    // category or subcategory the same way.
    EXPECT_TRUE (ExpressionSets::getSubcategoryNames (tree, 5).isEmpty());
    EXPECT_TRUE (ExpressionSets::getSetNames (tree, 0, 9).isEmpty());

    // B contains folder C, while D contains nothing but sets.
    EXPECT_TRUE (ExpressionSets::hasSubfolders (tree, 0, 0));
    EXPECT_FALSE (ExpressionSets::hasSubfolders (tree, 0, 1));
    EXPECT_FALSE (ExpressionSets::hasSubfolders (tree, 3, 3));

    // Sets directly below, and the sets inside each folder.
    EXPECT_EQ (library.getExpressionSets (tree, 0, 0, -1), (ExpressionSets::SetList {x, y}));
    EXPECT_EQ (library.getExpressionSets (tree, 0, 1, -1), (ExpressionSets::SetList {z, nullptr}));
    EXPECT_EQ (library.getExpressionSets (tree, 0, 0, 0), (ExpressionSets::SetList {x}));
    EXPECT_TRUE (library.getExpressionSets (tree, 2, 0, -1).empty());
}

TEST (EmptyExpressionSetsTest, AnswersEveryQueryWithNothing)
{
    // Nothing has been put into this library, so its trees have no children for the walk and the
    // index-based queries to find.
    const ExpressionSets library;
    int calls = 0;

    for (const auto* tree : {&library.getExpressionsTree(), &library.getMoodsTree(), &library.getGenresTree()})
    {
        library.walkExpressionsTree (*tree, [&] (const auto&, const auto&, auto) { ++calls; });
        EXPECT_TRUE (ExpressionSets::getCategoryNames (*tree).isEmpty());
        EXPECT_FALSE (ExpressionSets::hasSubfolders (*tree, 0, 0));
        EXPECT_TRUE (library.getExpressionSets (*tree, 0, 0, -1).empty());
    }

    EXPECT_EQ (calls, 0);
    EXPECT_TRUE (library.getAllExpressions().empty());
    EXPECT_TRUE (library.getPassages().empty());
    EXPECT_EQ (library.getExpressionSet (juce::Uuid()), nullptr);
    EXPECT_EQ (library.getPassage (juce::Uuid()), nullptr);
}

} // namespace
} // namespace Quorel::Core::Data
