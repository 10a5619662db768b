/*
 * Tests the favourites lists kept in the preferences file and the renaming of old motion
 * favourites to their current ids. A FavoritesManager handles one category node of the shared
 * preferences tree, so the tests look at its answers, at the file on disk and at the changes its
 * listeners receive. A second Preferences object on the same file plays another running instance,
 * which picks up changes when its useTimeSlice is called. The alias tests build pattern libraries
 * in memory and check the pairs of old and current ids that the renaming relies on.
 */
#include "processor/preferences/FavoritesManager.h"
#include "processor/preferences/LegacyMotionFavoriteAlias.h"
#include "processor/preferences/PreferenceKeys.h"
#include "theory/patterns/ExpressionSets.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

using Quorel::Preferences;
namespace Keys = Quorel::PreferenceKeys;

// One call to a listener, stored as a value so that whole sequences can be compared in order.
struct Change
{
    juce::String id;
    bool isFavorite;

    bool operator== (const Change&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Change. Without it a failed comparison would print the raw bytes.
void PrintTo (const Change& change, std::ostream* os)
{
    *os << change.id << (change.isFavorite ? " added" : " removed");
}

// Records the calls in the order they arrive. It must be removed from its manager before it is
// destroyed.
struct RecordingListener : FavoritesManager::FavoritesListener
{
    virtual ~RecordingListener() = default;
    void favoriteChanged (const juce::String& id, bool isFavorite) override { changes.push_back ({id, isFavorite}); }
    std::vector<Change> changes;
};

// Reads the file anew on every call, so the checks see what was really written and not the tree in
// memory.
juce::ValueTree readFromDisk (const juce::File& file)
{
    juce::FileInputStream stream (file);
    return juce::ValueTree::readFromStream (stream);
}

std::unordered_set<juce::String> idSet (std::initializer_list<const char*> ids)
{
    std::unordered_set<juce::String> set;
    for (const auto* id : ids)
        set.insert (id);
    return set;
}

// Both managers share one Preferences object. The member order matters: the path comes first, then
// the file, then the preferences, then the managers that refer to them.
class FavoritesManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { presets.addListener (&presetChanges); }
    // Takes the listener off while both sides still exist, then removes the folder with the file
    // in it.
    void TearDown() override
    {
        presets.removeListener (&presetChanges);
        folder.getFile().deleteRecursively();
    }

    const juce::TemporaryFile folder;
    const juce::File file = folder.getFile().getChildFile ("settings.pref");
    Preferences preferences {file, nullptr};
    FavoritesManager presets {preferences, Keys::favoritesPresets};
    FavoritesManager motions {preferences, Keys::favoritesMotions};
    RecordingListener presetChanges;
};

TEST_F (FavoritesManagerTest, TogglingGoesThroughThePreferencesFile)
{
    presets.toggleFavorite ("preset_a", "payload", true);

    EXPECT_TRUE (presets.isFavorite ("preset_a"));
    const auto node = readFromDisk (file).getChildWithName (Keys::favoritesPresets);
    ASSERT_EQ (node.getNumChildren(), 1);
    EXPECT_EQ (node.getChild (0).getType().toString(), "preset_a");
    EXPECT_EQ (node.getChild (0)[Keys::favoriteData], juce::var ("payload"));

    // Adding again only rewrites the payload; removing what is no favourite changes nothing.
    presets.toggleFavorite ("preset_a", "other", true);
    presets.toggleFavorite ("preset_b", {}, false);
    // An empty id is ignored in both directions, since it could not name a node in the tree.
    presets.toggleFavorite ({}, {}, true);
    presets.toggleFavorite ({}, {}, false);

    const auto again = readFromDisk (file).getChildWithName (Keys::favoritesPresets);
    ASSERT_EQ (again.getNumChildren(), 1);
    EXPECT_EQ (again.getChild (0)[Keys::favoriteData], juce::var ("other"));

    presets.toggleFavorite ("preset_a", {}, false);
    EXPECT_FALSE (presets.isFavorite ("preset_a"));
    EXPECT_EQ (readFromDisk (file).getChildWithName (Keys::favoritesPresets).getNumChildren(), 0);

    // Two entries for six calls: the changed payload, the removal of an unknown id and the empty
    // ids must not reach the listeners.
    EXPECT_EQ (presetChanges.changes, (std::vector<Change> {{"preset_a", true}, {"preset_a", false}}));
}

// A change in one category must not show up in another, neither in the queries nor as a call to
// its listeners.
TEST_F (FavoritesManagerTest, EachListSeesOnlyItsOwnCategory)
{
    motions.toggleFavorite ("motion_divisiTransform", {}, true);

    EXPECT_TRUE (motions.isFavorite ("motion_divisiTransform"));
    EXPECT_FALSE (presets.isFavorite ("motion_divisiTransform"));
    EXPECT_TRUE (presets.getFavorites().empty());
    EXPECT_TRUE (presetChanges.changes.empty());

    // A node of the same name deeper in the tree is not the list's node either.
    {
        // The tree is edited directly here, past the managers, so the test has to take the lock
        // itself.
        const juce::ScopedWriteLock lock (preferences.getLock());
        preferences.getTree()
            .getOrCreateChildWithName (Keys::favoritesMotions, nullptr)
            .getOrCreateChildWithName (Keys::favoritesPresets, nullptr)
            .appendChild (juce::ValueTree ("nested"), nullptr);
    }
    EXPECT_FALSE (presets.isFavorite ("nested"));
}

// The other instance does not work out a difference. After a re-read it reports its old entries as
// removed and then the current ones as added.
TEST_F (FavoritesManagerTest, AnotherInstancesChangeArrivesAsAFullReload)
{
    presets.toggleFavorite ("keep", {}, true);

    Preferences otherPreferences (file, nullptr);
    FavoritesManager otherPresets (otherPreferences, Keys::favoritesPresets);
    RecordingListener otherChanges;
    otherPresets.addListener (&otherChanges);
    EXPECT_TRUE (otherPresets.isFavorite ("keep"));

    otherPreferences.useTimeSlice(); // the first poll re-reads the unchanged file
    // Drops what the first poll reported, so that the list below holds the second poll alone.
    otherChanges.changes.clear();

    presets.toggleFavorite ("new", {}, true);
    otherPreferences.useTimeSlice();

    // "keep" was a favourite before and after, yet it appears as removed and added again.
    // Listeners must cope with that.
    EXPECT_EQ (otherChanges.changes, (std::vector<Change> {{"keep", false}, {"keep", true}, {"new", true}}));
    EXPECT_EQ (otherPresets.getFavorites(), idSet ({"keep", "new"}));

    otherPresets.removeListener (&otherChanges);
}

// A reload noticed on another thread is passed on as a message, and a manager may be destroyed
// before that message arrives.
TEST_F (FavoritesManagerTest, ReloadsFromThePollThreadRunOnTheMessageThreadWhileTheListExists)
{
    Preferences otherPreferences (file, nullptr);
    auto otherPresets = std::make_unique<FavoritesManager> (otherPreferences, Keys::favoritesPresets);
    auto otherMotions = std::make_unique<FavoritesManager> (otherPreferences, Keys::favoritesMotions);

    presets.toggleFavorite ("from_first", {}, true);
    motions.toggleFavorite ("motion_x", {}, true);

    // Joining at once makes the order certain: the poll has finished and its messages are posted
    // before the checks go on.
    std::thread poll ([&otherPreferences] { otherPreferences.useTimeSlice(); });
    poll.join();

    EXPECT_FALSE (otherPresets->isFavorite ("from_first")); // posted, not yet delivered
    otherMotions.reset();                                   // gone before its message arrives

    // Delivers the waiting messages for 50 ms. The one meant for otherMotions must find that its
    // manager is gone and do nothing.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_TRUE (otherPresets->isFavorite ("from_first"));
}

// With no pattern sets, the 24 fixed motions remain. Strumming starts at entry 16, so "Fast" at
// entry 19 has the suffix 3, while Bass Follow and Divisi have no number.
TEST (LegacyMotionFavoriteAliasTest, AnEmptyLibraryGivesTheFixedMotions)
{
    const Quorel::Core::Data::ExpressionSets library;
    const auto aliases = Quorel::UI::Layout::getLegacyMotionFavoriteAliases (library);

    ASSERT_EQ (aliases.size(), 24u);

    const auto dot = Quorel::Core::Data::ExpressionSets::pathSeparator;
    struct Expected
    {
        size_t index;
        juce::String legacyId, currentId;
    };

    const Expected expected[] = {
        {0, "Articulations" + dot + "Arpeggio" + dot + "Up", "motion_arpeggioTransform_0"},
        {15, "Articulations" + dot + "Arpeggio" + dot + "Spanish Tremolo", "motion_arpeggioTransform_15"},
        {19, "Articulations" + dot + "Strumming" + dot + "Fast", "motion_strummingTransform_3"},
        {22, "Articulations" + dot + "Bass Follow", "motion_bassFollowTransform"},
        {23, "Articulations" + dot + "Divisi", "motion_divisiTransform"},
    };

    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.index);
        EXPECT_EQ (aliases[e.index].legacyId, e.legacyId);
        EXPECT_EQ (aliases[e.index].currentId, e.currentId);
    }
}

// Builds a small library by hand to check that the old id is the path through the folders and that
// the current id joins the kind of transform with the set's uuid.
TEST (LegacyMotionFavoriteAliasTest, PatternSetsAreNamedByTheirPlaceAndKind)
{
    using Quorel::Core::Data::ExpressionSet;
    using Quorel::Core::Data::ExpressionSets;

    // The category decides which transform name appears in the current id. The default Uuid is a
    // new random one, so the sets never share an id.
    auto makeSet = [] (const char* name, const char* category)
    {
        auto set = std::make_shared<ExpressionSet>();
        set->uuid = juce::Uuid();
        set->name = name;
        set->category = category;
        return set;
    };

    // A node refers to its set through the dashed uuid, whereas the current ids are built from the
    // form without dashes.
    auto setNode = [] (const char* type, const juce::Uuid& uuid)
    {
        juce::ValueTree node {juce::Identifier (type)};
        node.setProperty (ExpressionSets::uuidProperty, uuid.toDashedString(), nullptr);
        return node;
    };

    const auto strum = makeSet ("Strum 1", "StrummedSequences");
    const auto groove = makeSet ("Groove", "Rhythms");
    const auto lead = makeSet ("Lead", "Melody");
    const auto calm = makeSet ("Calm", "Performances");
    const auto run = makeSet ("Run Up", "");

    juce::ValueTree expressions ("Expressions"), moods ("Moods");
    juce::ValueTree guitar ("Guitar"), sets ("Sets"), soft ("Soft");
    sets.appendChild (setNode ("Strum 1", strum->uuid), nullptr);
    // No set has this uuid, so the node must be passed over without an alias.
    sets.appendChild (setNode ("Missing", juce::Uuid()), nullptr);
    guitar.appendChild (sets, nullptr);
    guitar.appendChild (setNode ("Groove", groove->uuid), nullptr);
    guitar.appendChild (setNode ("Lead", lead->uuid), nullptr);
    expressions.appendChild (guitar, nullptr);
    soft.appendChild (setNode ("Calm", calm->uuid), nullptr);
    moods.appendChild (soft, nullptr);

    // The run is handed over apart from the other sets and is not placed in any folder. It comes
    // out under "Passages" among the fixed motions.
    const ExpressionSets library (expressions, moods, juce::ValueTree ("Genres"), {strum, groove, lead, calm}, {run});
    const auto aliases = Quorel::UI::Layout::getLegacyMotionFavoriteAliases (library);

    // 24 fixed motions, one passage and the four folder entries whose sets exist. The passage
    // takes entry 16 and pushes the later ones back by one, so the folder entries start at 25.
    ASSERT_EQ (aliases.size(), 24u + 1u + 4u);

    const auto dot = ExpressionSets::pathSeparator;
    EXPECT_EQ (aliases[16].legacyId, "Articulations" + dot + "Passages" + dot + "Run Up");
    EXPECT_EQ (aliases[16].currentId, "motion_passageTransform_" + run->uuid.toString());

    const std::pair<juce::String, juce::String> tail[] = {
        {"Expressions" + dot + "Guitar" + dot + "Sets" + dot + "Strum 1",
         "motion_strummedSequencesTransform_" + strum->uuid.toString()},
        {"Expressions" + dot + "Guitar" + dot + "Groove", "motion_rhythmsTransform_" + groove->uuid.toString()},
        {"Expressions" + dot + "Guitar" + dot + "Lead", "motion_melodicTransform_" + lead->uuid.toString()},
        {"Moods" + dot + "Soft" + dot + "Calm", "motion_performancesTransform_" + calm->uuid.toString()},
    };

    // The order follows the tree from top to bottom, entering a folder before going on to its next
    // neighbour: "Sets" comes before "Groove", and the expressions come before the moods.
    for (size_t i = 0; i < std::size (tail); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (aliases[25 + i].legacyId, tail[i].first);
        EXPECT_EQ (aliases[25 + i].currentId, tail[i].second);
        EXPECT_EQ (aliases[25 + i].currentId.length(), tail[i].second.length());
    }
    // The form without dashes has 32 hexadecimal digits.
    EXPECT_EQ (calm->uuid.toString().length(), 32);
}

// Starts with two old ids, one of which already has its current id in the list, and one current id
// that must be left alone.
TEST_F (FavoritesManagerTest, LegacyMotionFavouritesAreRenamedOnce)
{
    const auto dot = Quorel::Core::Data::ExpressionSets::pathSeparator;
    const auto oldFast = "Articulations" + dot + "Strumming" + dot + "Fast";
    const auto oldDivisi = "Articulations" + dot + "Divisi";

    motions.toggleFavorite (oldFast, {}, true);
    motions.toggleFavorite (oldDivisi, {}, true);
    motions.toggleFavorite ("motion_divisiTransform", {}, true);
    motions.toggleFavorite ("motion_arpeggioTransform_2", {}, true);

    const Quorel::Core::Data::ExpressionSets library;
    // Both old ids count as renamed, although the one for Divisi merges into an entry that is
    // already there. Four favourites therefore become three.
    EXPECT_EQ (motions.applyLegacyMotionFavoriteAliases (library), 2);

    EXPECT_EQ (motions.getFavorites(),
               idSet ({"motion_strummingTransform_3", "motion_divisiTransform", "motion_arpeggioTransform_2"}));

    const auto node = readFromDisk (file).getChildWithName (Keys::favoritesMotions);
    EXPECT_EQ (node.getNumChildren(), 3);
    // The old node must be gone from the file as well, or the next start would find it again.
    EXPECT_FALSE (node.getChildWithName (juce::Identifier (oldFast)).isValid());

    // No old ids are left, so a second run changes nothing.
    EXPECT_EQ (motions.applyLegacyMotionFavoriteAliases (library), 0);
}

} // namespace
