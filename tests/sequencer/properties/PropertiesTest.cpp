/*
 * Tests a map from string keys to values of arbitrary type whose edits can be recorded for undo
 * and announced to observers. A context passed with each edit decides whether it is recorded and
 * whether it notifies; an empty one does both, and allClear does neither. An observer keeps
 * changes and removals in separate lists, so a test can tell a restored value from a vanished key.
 * Reading a document works in two stages: the values are in place when deserialize returns, and
 * the callable it returns announces them.
 */
#include "sequencer/properties/Properties.h"
#include "sequencer/observers/ScopedObserver.h"
#include "sequencer/undo/UndoManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace Quorel::Core::Sequencer
{
namespace
{

struct Change
{
    std::string key;
    std::any value;
    // Empty when no earlier value was reported, which differs from an earlier value that is itself
    // an empty any.
    std::optional<std::any> old;
};

struct ChangeLog : public Properties::Observer
{
    void onPropertyChanged (const Properties&, const std::string& key, const std::any& value,
                            const std::optional<std::any>& old) override
    {
        changes.push_back ({key, value, old});
    }

    // The value slot serves as a probe. It stays empty if the key can no longer be found in the
    // map, and holds a marker string if it still can.
    void onPropertyRemoved (const Properties& source, const std::string& key, const std::any& old) override
    {
        // Told after the key is gone.
        removals.push_back ({key, source.contains (key) ? std::any (std::string ("still present")) : std::any {}, old});
    }

    std::vector<Change> changes;
    std::vector<Change> removals;
};

class PropertiesTest : public ::testing::Test
{
protected:
    UndoManager manager {30000, 30};
    Properties properties {&manager};
    ChangeLog log;
    // Declared last so that it is destroyed first and unregisters while both the log and the map
    // still exist.
    ScopedObserver<ChangeLog, Properties> observation {log, properties};
};

TEST_F (PropertiesTest, TypedSetOfTheSameValueRecordsAndTellsNothing)
{
    properties.set ("name", std::string ("Verse"), {});
    properties.set ("name", std::string ("Verse"), {});
    properties.set ("bypass", true, {});
    properties.set ("bypass", true, {});
    // Four calls, but the repeats of "Verse" and true are dropped, which leaves two notifications
    // and two undo steps.
    EXPECT_EQ (log.changes.size(), 2u);
    EXPECT_EQ (manager.getUndoDescriptions().size(), 2);

    // The untyped setters always record and notify.
    properties.set ("bypass", std::any (true), {});
    properties.setAny ("bypass", true, {});
    EXPECT_EQ (log.changes.size(), 4u);
    EXPECT_EQ (manager.getUndoDescriptions().size(), 4);
    EXPECT_EQ (manager.getUndoDescription(), "Properties::setAny");

    properties.setIfChanged ("live_state", {1, 2}, {});
    properties.setIfChanged ("live_state", {1, 2}, {});
    properties.setIfChanged ("live_state", {1, 3}, {});
    // The second call repeats the list and is dropped; the third differs in its last element. Two
    // more notifications take the count from 4 to 6.
    EXPECT_EQ (log.changes.size(), 6u);
}

TEST_F (PropertiesTest, UndoOfTheFirstSetRemovesTheKeySilentlyAndRedoSetsItAgain)
{
    properties.set ("octave", 2, {});
    log.changes.clear();

    manager.undo();
    EXPECT_FALSE (properties.contains ("octave"));
    // There is no earlier value to announce, so no change is reported. The removal arrives through
    // the other callback, which this log keeps apart.
    EXPECT_TRUE (log.changes.empty());

    manager.redo();
    ASSERT_EQ (log.changes.size(), 1u);
    EXPECT_EQ (std::any_cast<int> (log.changes[0].value), 2);
    // The key was absent when the redo ran, so the old value is missing just as it was on the
    // first set.
    EXPECT_FALSE (log.changes[0].old.has_value());
}

TEST_F (PropertiesTest, UndoToAbsentTellsTheRemovalWhenTheUndoneEditNotified)
{
    struct Case
    {
        const char* name;
        ActionContext context;
        // Whether the undo should announce the removal. It follows the notify flag of the edit
        // being undone, not anything passed to undo.
        bool told;
    };

    const Case cases[] = {
        {"notified edit", {}, true},
        {"silent edit", {.notify = false}, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        manager.clearUndoHistory();
        Properties map (&manager);
        ChangeLog removals;
        ScopedObserver<ChangeLog, Properties> registration (removals, map);

        map.set ("octave", 2, c.context);
        removals.changes.clear();
        manager.undo();

        EXPECT_FALSE (map.contains ("octave"));
        EXPECT_TRUE (removals.changes.empty());
        ASSERT_EQ (removals.removals.size(), c.told ? 1u : 0u);

        if (c.told)
        {
            EXPECT_EQ (removals.removals[0].key, "octave");
            // An empty value here means the key was already out of the map when the observer
            // looked.
            EXPECT_FALSE (removals.removals[0].value.has_value());
            ASSERT_TRUE (removals.removals[0].old.has_value());
            EXPECT_EQ (std::any_cast<int> (*removals.removals[0].old), 2);
        }

        // Undoing a later setting restores a value: a change, not a removal.
        manager.redo();
        map.set ("octave", 3, c.context);
        removals.removals.clear();
        manager.undo();
        // With 2 set again by the redo and then replaced by 3, this undo has a value to go back to
        // and the key stays.
        EXPECT_EQ (map.get ("octave", 0), 2);
        EXPECT_TRUE (removals.removals.empty());
    }
}

TEST_F (PropertiesTest, UndoRestoresThePreviousValueAndReportsTheUndoneOneAsOld)
{
    properties.set ("octave", 1, {});
    properties.set ("octave", 2, {});
    log.changes.clear();

    manager.undo();
    EXPECT_EQ (properties.get ("octave", 0), 1);
    ASSERT_EQ (log.changes.size(), 1u);
    EXPECT_EQ (std::any_cast<int> (log.changes[0].value), 1);
    ASSERT_TRUE (log.changes[0].old.has_value());
    // Seen from the undo, the value being replaced is 2 and the restored one is 1, the reverse of
    // the original edit.
    EXPECT_EQ (std::any_cast<int> (*log.changes[0].old), 2);
}

TEST_F (PropertiesTest, SilentContextStillRecordsForUndo)
{
    // notify and recording are independent: turning off the first keeps the observer quiet but
    // leaves the step for undo.
    properties.set ("velocity", 100, {.notify = false});
    EXPECT_TRUE (log.changes.empty());
    EXPECT_EQ (properties.get ("velocity", 0), 100);

    manager.undo();
    EXPECT_FALSE (properties.contains ("velocity"));
}

TEST_F (PropertiesTest, SortedKeysAreInByteOrder)
{
    for (const auto* key : {"b", "a", "B"})
        properties.set (key, 1, ActionContext::allClear());

    // In byte order uppercase letters come before lowercase ones, so B precedes a.
    EXPECT_EQ (properties.getSortedKeys(), (std::vector<std::string> {"B", "a", "b"}));
}

// Keys arrive in any order, by a set, by a document read over the map and by an undo that takes one
// out; every key is then found with its own value, and none that is gone.
TEST_F (PropertiesTest, EveryKeyIsFoundWhateverOrderItCameIn)
{
    for (const auto* key : {"m", "c", "x", "a", "p"})
        properties.set (key, std::string (key), ActionContext::allClear());
    // Unlike the keys above, this one is recorded, so it is the step that the later undo takes
    // back.
    properties.set ("k", std::string ("k"), ActionContext {});

    // Before, between and after the keys held, and over one of them.
    SerializedData incoming;
    // The apostrophe marks values from the document, so p' shows that the incoming value replaced
    // the p already held.
    for (const auto* key : {"0", "b", "n", "p", "z"})
        incoming.set (key, std::string (key) + "'");
    properties.deserialize (incoming)();
    // Reading the document recorded nothing, so the latest step is still the set of k, and the
    // undo removes that key from the middle of the others.
    manager.undo();

    // Five keys set and five read, with p in both, make nine; k is gone.
    const std::pair<const char*, const char*> expected[] = {{"0", "0'"}, {"a", "a"}, {"b", "b'"},
                                                            {"c", "c"},  {"m", "m"}, {"n", "n'"},
                                                            {"p", "p'"}, {"x", "x"}, {"z", "z'"}};
    for (const auto& [key, value] : expected)
    {
        SCOPED_TRACE (key);
        EXPECT_EQ (properties.get (key, std::string ("absent")), value);
    }
    EXPECT_FALSE (properties.contains ("k"));
    EXPECT_EQ (properties.size(), std::size (expected));

    std::vector<std::string> written;
    for (const auto& entry : properties.serialize())
        written.push_back (entry.first);
    EXPECT_EQ (written, properties.getSortedKeys());
    EXPECT_TRUE (std::is_sorted (written.begin(), written.end()));
}

TEST_F (PropertiesTest, ReadingAKeyOfAnotherTypeGivesTheDefault)
{
    // A tampered file or another instance may store a key under any type.
    properties.set ("boundScene", std::string ("7"), ActionContext::allClear());

    // The default decides the type asked for. 0u asks for an unsigned int, the stored value is a
    // string, and the default is returned.
    EXPECT_EQ (properties.get ("boundScene", 0u), 0u);
    EXPECT_EQ (properties.getOptional<unsigned int> ("boundScene"), nullptr);
    EXPECT_EQ (properties.get ("missing", 5), 5);

    // A typed set over it replaces the value rather than comparing across types.
    properties.set ("boundScene", 3u, {});
    EXPECT_EQ (properties.get ("boundScene", 0u), 3u);
}

TEST_F (PropertiesTest, EveryDocumentTypeConvertsToItsAlternative)
{
    struct Case
    {
        const char* name;
        std::any value;
        // The position of the expected alternative in the document's variant; 0 is std::monostate.
        size_t index;
    };

    const Case cases[] = {
        {"monostate", std::monostate {}, 0},
        {"empty any", std::any {}, 0},
        {"long", 5L, 0},
        {"juce::String", juce::String ("x"), 0},
        {"bool", true, 1},
        {"unsigned char", static_cast<unsigned char> (3), 2},
        {"unsigned int", 3u, 3},
        {"int", -3, 4},
        {"float", 0.5f, 5},
        {"double", 0.25, 6},
        {"string", std::string ("s"), 7},
        {"document", SerializedData {}, 8},
        {"documents", std::vector<SerializedData> (2), 9},
        {"ints", std::vector<int> {1}, 10},
        {"bytes", std::vector<unsigned char> {1}, 11},
        {"uids", std::vector<unsigned int> {1}, 12},
        {"uuid", juce::Uuid(), 13},
        {"16 bytes", SerializedData::Bytes16 {}, 14},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Types without an alternative of their own, such as long and juce::String, end up at
        // index 0 along with an empty any.
        const auto converted = Properties::toDocumentValue (c.value);
        EXPECT_EQ (converted.index(), c.index);

        // The reverse gives the listed type; alternative 0 gives std::monostate, not an empty any.
        const auto back = Properties::fromDocumentValue (converted);
        EXPECT_TRUE (back.has_value());
        // Converting back and forth again must be stable even where the first step lost the value:
        // a long becomes std::monostate and then stays that way.
        EXPECT_EQ (Properties::toDocumentValue (back), converted);
        if (c.index == 0)
        {
            EXPECT_EQ (back.type(), typeid (std::monostate));
        }
    }
}

TEST_F (PropertiesTest, SerializeIsFlatAndDeserializeAnnouncesEveryKeyAfterwards)
{
    properties.set ("x", 5, ActionContext::allClear());
    properties.set ("y", std::string ("kept"), ActionContext::allClear());
    properties.set ("z", 7L, ActionContext::allClear());

    const auto document = properties.serialize();
    EXPECT_EQ (document.size(), 3u);
    EXPECT_EQ (document.get<int> ("x"), 5);
    // A long has no alternative in the document, so its key is written but its value is not.
    EXPECT_TRUE (std::holds_alternative<std::monostate> (document.at ("z")));

    SerializedData incoming;
    incoming.set ("x", 1);
    // x is already 1 when this returns, while y and z, which the document lacks, keep their
    // values. Nothing has been announced or recorded yet.
    const auto link = properties.deserialize (incoming);

    EXPECT_EQ (properties.get ("x", 0), 1);
    EXPECT_EQ (properties.get ("y", std::string()), "kept");
    EXPECT_TRUE (log.changes.empty());
    EXPECT_FALSE (manager.canUndo());

    link();
    // The callable announces the whole map and not just the key that was read: x, y and z. None of
    // them carries an old value.
    ASSERT_EQ (log.changes.size(), 3u);
    for (const auto& change : log.changes)
        EXPECT_FALSE (change.old.has_value());

    // A long reloads as std::monostate.
    Properties reloaded (&manager);
    // The trailing call runs the announcing stage at once; the document has gone through its
    // binary form first, so the types must survive that as well.
    reloaded.deserialize (SerializedData::fromBinary (document.toBinary()))();
    EXPECT_NE (reloaded.getOptional<std::monostate> ("z"), nullptr);
    EXPECT_EQ (reloaded.get ("x", 0), 5);
}

TEST_F (PropertiesTest, CopyToSetsEveryKeyAndKeepsTheOthers)
{
    properties.set ("a", 1, ActionContext::allClear());
    properties.set ("b", 2, ActionContext::allClear());

    Properties other (&manager);
    other.set ("c", 3, ActionContext::allClear());
    properties.copyTo (other, {});

    EXPECT_EQ (other.get ("a", 0), 1);
    EXPECT_EQ (other.get ("b", 0), 2);
    EXPECT_EQ (other.get ("c", 0), 3);
    // The empty context records the two copied keys as a step each; the sets made with allClear
    // left none.
    EXPECT_EQ (manager.getUndoDescriptions().size(), 2);

    Properties third (&manager);
    // The same copy from the receiving side, here with a context that leaves no undo steps.
    third.copyFrom (properties, ActionContext::allClear());
    EXPECT_EQ (third.size(), 2u);
}

} // namespace
} // namespace Quorel::Core::Sequencer
