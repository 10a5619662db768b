/*
 * Tests the parameter manager from both sides: the test's own thread plays the message thread, and
 * runBlock plays the audio thread. A change is told to listeners on the message thread, while each
 * record's onChange runs once per flush on the thread it was assigned to, through
 * processPendingChanges or deliverPendingChanges. The fixture registers host and hidden records of
 * each type and records the calls with their thread. Further tests save and restore state, feed it
 * damaged data, and push thousands of changes through without a block.
 */
#include "processor/parameters/ParameterManager.h"

#include "AllocationCounter.h"
#include "TestProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace Quorel::Core::Parameters
{
namespace
{

using Type = ParamData::Type;
using Testing::runOnOtherThread;

struct Call
{
    juce::String id;
    float value;
    std::thread::id thread;
};

/** Records every call, from whichever thread it comes. */
class RecordingListener : public ParameterManager::Listener
{
public:
    void parameterChanged (const juce::String& id, float value) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        calls.push_back ({id, value, std::this_thread::get_id()});
    }

    // Hands over the calls and leaves the list empty, so each check sees just what came since the
    // previous take. Calling it without using the result discards earlier calls.
    std::vector<Call> take()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return std::exchange (calls, {});
    }

private:
    std::mutex mutex;
    std::vector<Call> calls;
};

// The range is left at the record's default; a test that needs limits sets them afterwards.
ParamData makeRecord (Type type, const juce::String& id, bool host, float defaultValue = 0.0f)
{
    ParamData record;
    record.type = type;
    record.id = id;
    record.name = id;
    record.isHostParameter = host;
    record.defaultValue = defaultValue;
    return record;
}

// Registers eight records, five known to the host and three hidden. Two of them, one of each kind,
// have their onChange assigned to the audio thread; the other six are called on the message
// thread.
class ParameterManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto hostFloat = makeRecord (Type::Float, "host_float", true, -36.0f);
        hostFloat.range = {-72.0f, 12.0f};
        hostFloat.label = "dB";

        auto hostInt = makeRecord (Type::Int, "host_int", true, 2.0f);
        hostInt.range = {0.0f, 7.0f, 1.0f};

        auto hostChoice = makeRecord (Type::Choice, "host_choice", true);
        hostChoice.choices = {"a", "b", "c", "d", "e"};

        auto hiddenChoice = makeRecord (Type::Choice, "hidden_choice", false);
        hiddenChoice.choices = {"a", "b", "c", "d", "e"};

        // Left at the defaults apart from its id, to show what an untouched record becomes: a host
        // parameter of type Float.
        auto plain = ParamData();
        plain.id = "plain";

        juce::Array<ParamData> list {hostFloat,    makeRecord (Type::Bool, "host_bool", true),
                                     hostInt,      hostChoice,
                                     plain,        makeRecord (Type::Float, "hidden_float", false, 0.25f),
                                     hiddenChoice, makeRecord (Type::Bool, "hidden_bool", false, 1.0f)};

        for (auto& record : list)
        {
            // The callback captures its own copy of the id, because the list is emptied by
            // createParameters below.
            const auto id = record.id;
            record.onChange = [this, id] (float value) {
                onChangeCalls[id].push_back ({id, value, std::this_thread::get_id()});
            };
            ids.add (id);
        }

        manager.createParameters (list, processor, "test_state", nullptr);
        EXPECT_TRUE (list.isEmpty());

        // The ids must be registered before they can be assigned to a thread, and this has to
        // happen before the first flush, which delivers the first callbacks.
        for (const auto* id : audioThreadIds)
            manager.runCallbackOnAudioThread (id);

        for (const auto& id : ids)
            manager.addListener (id, &listener);
    }

    void TearDown() override
    {
        // The listener is declared after the manager and so is destroyed before it; removing it
        // here leaves the manager no pointer to a dead object.
        for (const auto& id : ids)
            manager.removeListener (id, &listener);
    }

    void runBlock (const std::function<void()>& afterFlush = {})
    {
        // The lambda captures by reference and the tests read the results as soon as this returns,
        // so the work has to be finished by then.
        runOnOtherThread (
            [&]
            {
                manager.processPendingChanges();
                // Runs after the flush, so changes made in here wait for the next block or the
                // next delivery.
                if (afterFlush)
                    afterFlush();
            });
    }

    float normalised (const juce::String& id, float value)
    {
        // For host ids only: a hidden id has no host parameter, and getHostParameter gives null
        // for it.
        return manager.getHostParameter (id)->convertTo0to1 (value);
    }

    Testing::TestProcessor processor;
    ParameterManager manager;
    RecordingListener listener;
    juce::StringArray ids;
    std::map<juce::String, std::vector<Call>> onChangeCalls; // never written by two threads at once
    static constexpr const char* audioThreadIds[] = {"host_float", "hidden_float"};
};

TEST_F (ParameterManagerTest, HostParametersFollowTheirRecords)
{
    // The four host_ records and "plain"; the three hidden ones must not reach the processor.
    ASSERT_EQ (processor.getParameters().size(), 5);

    auto* plain = manager.getHostParameter ("plain");
    ASSERT_NE (dynamic_cast<juce::AudioProcessorValueTreeState::Parameter*> (plain), nullptr);
    EXPECT_EQ (plain->getNormalisableRange().start, 0.0f);
    EXPECT_EQ (plain->getNormalisableRange().end, 1.0f);
    EXPECT_EQ (plain->getDefaultValue(), 0.0f);
    EXPECT_TRUE (plain->isAutomatable());
    EXPECT_FALSE (plain->isMetaParameter());
    EXPECT_EQ (plain->getCategory(), juce::AudioProcessorParameter::genericParameter);
    EXPECT_EQ (plain->getVersionHint(), 1);

    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (manager.getHostParameter ("host_bool")), nullptr);
    EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (manager.getHostParameter ("host_int")), nullptr);
    EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (manager.getHostParameter ("host_choice")), nullptr);
    EXPECT_EQ (manager.getHostParameter ("hidden_float"), nullptr);

    // Labels reach neither the host nor the filed record; the default text then has no unit.
    auto* hostFloat = manager.getHostParameter ("host_float");
    EXPECT_EQ (hostFloat->getLabel(), "");
    EXPECT_EQ (manager.getParamData ("host_float").label, "");
    EXPECT_EQ (hostFloat->getText (normalised ("host_float", -36.0f), 16), "-36.0");

    // The record was registered without a range; five choices give indices 0 to 4 in steps of 1.
    const auto& choice = manager.getParamData ("hidden_choice");
    EXPECT_EQ (choice.range.start, 0.0f);
    EXPECT_EQ (choice.range.end, 4.0f);
    EXPECT_EQ (choice.range.interval, 1.0f);

    // A number typed into an Int parameter sets that number.
    auto* hostInt = manager.getHostParameter ("host_int");
    EXPECT_FLOAT_EQ (hostInt->convertFrom0to1 (hostInt->getValueForText ("5")), 5.0f);
    EXPECT_EQ (hostInt->getText (hostInt->convertTo0to1 (6.0f), 8), "6");
    // The range 0 to 4 turns the normalised 0.25 into index 1, the second choice.
    EXPECT_EQ (manager.getHostParameter ("host_choice")->getText (0.25f, 8), "b");

    EXPECT_FLOAT_EQ (manager.getValue ("host_float"), -36.0f);
    EXPECT_FLOAT_EQ (manager.getValue ("hidden_float"), 0.25f);
    EXPECT_FLOAT_EQ (manager.getParamData ("hidden_float").currentValue, 0.25f);
}

TEST_F (ParameterManagerTest, FirstCallbacksRunOnTheirOwnThreadWithTheStartingValue)
{
    const auto messageThread = std::this_thread::get_id();

    // Made before any block has run, so the first callback is still outstanding when the value
    // changes.
    manager.setValue ("hidden_float", 0.5f, true);
    EXPECT_FLOAT_EQ (manager.getValue ("hidden_float"), 0.5f);

    auto calls = listener.take();
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].id, "hidden_float");
    EXPECT_EQ (calls[0].thread, messageThread);
    EXPECT_TRUE (onChangeCalls.empty()); // never inside the call that changed the value

    std::thread::id audioThread;
    runBlock ([&] { audioThread = std::this_thread::get_id(); });
    // The block ran the two audio-thread callbacks and left the others alone; those wait for
    // deliverPendingChanges on this thread.
    EXPECT_EQ (onChangeCalls.size(), std::size (audioThreadIds));
    manager.deliverPendingChanges();

    // Every registered record gets its first callback once, on its own thread.
    for (const auto& id : ids)
    {
        SCOPED_TRACE (id);
        const auto onAudioThread =
            std::find (std::begin (audioThreadIds), std::end (audioThreadIds), id) != std::end (audioThreadIds);
        // For hidden_float the change and the outstanding first callback are merged into one call.
        ASSERT_EQ (onChangeCalls[id].size(), 1u);
        EXPECT_EQ (onChangeCalls[id].front().thread, onAudioThread ? audioThread : messageThread);
    }
    // The first callback carries the value at the time of the flush, 0.5, and not the default of
    // 0.25. An untouched record such as host_int reports its default.
    EXPECT_FLOAT_EQ (onChangeCalls["hidden_float"].front().value, 0.5f);
    EXPECT_FLOAT_EQ (onChangeCalls["host_int"].front().value, 2.0f);
    EXPECT_TRUE (listener.take().empty()); // the listeners were told once, at the change
}

TEST_F (ParameterManagerTest, ChangesOnTheMessageThreadReachListenersAtOnceAndCallbacksOnce)
{
    // Uses up the first callbacks on both threads, so that the calls counted below come from the
    // changes alone.
    runBlock();
    manager.deliverPendingChanges();
    onChangeCalls.clear();

    // An audio-thread and a message-thread callback, for a hidden and a host record each.
    for (const auto* id : {"hidden_float", "host_float", "hidden_choice", "host_int"})
    {
        SCOPED_TRACE (id);

        // All three values are legal for each of the four records, so nothing is clamped or
        // snapped: the choices go to 4, host_int to 7 and host_float to 12.
        for (const float value : {3.0f, 1.0f, 4.0f})
            manager.setValue (id, value, true);

        const auto calls = listener.take();
        ASSERT_EQ (calls.size(), 3u);
        EXPECT_FLOAT_EQ (calls.back().value, 4.0f);

        // Both flushes run for every id, so a callback delivered on both threads would show up as
        // a second call.
        runBlock();
        manager.deliverPendingChanges();

        EXPECT_TRUE (listener.take().empty());
        // Three changes between flushes give the listeners three calls but the callback one, with
        // the last value.
        ASSERT_EQ (onChangeCalls[id].size(), 1u);
        EXPECT_FLOAT_EQ (onChangeCalls[id].front().value, 4.0f);
        EXPECT_FLOAT_EQ (manager.getParamData (id).currentValue, 4.0f);
    }
}

TEST_F (ParameterManagerTest, AutomationOnTheAudioThreadReachesListenersOnTheMessageThread)
{
    runBlock();
    manager.deliverPendingChanges();
    onChangeCalls.clear();
    listener.take();

    runBlock (
        [&]
        {
            for (const auto* id : {"host_float", "host_int"})
            {
                auto* parameter = manager.getHostParameter (id);
                // Sets the parameter as a host would, on the audio thread. The middle value is the
                // highest, so a manager that kept the maximum or the first value would not end at
                // 5.
                for (const float value : {0.0f, 6.0f, 5.0f})
                    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
            }
        });

    // The changes were made after the flush in that block, and listeners must not be called on the
    // audio thread, so nothing has arrived yet.
    EXPECT_TRUE (listener.take().empty());
    EXPECT_TRUE (onChangeCalls.empty());

    manager.deliverPendingChanges();

    // One call per id, with the latest value, on the message thread.
    const auto calls = listener.take();
    ASSERT_EQ (calls.size(), 2u);
    for (const auto& call : calls)
    {
        EXPECT_FLOAT_EQ (call.value, 5.0f);
        EXPECT_EQ (call.thread, std::this_thread::get_id());
    }
    // Delivery on the message thread serves host_int completely, but leaves the callback of
    // host_float for the next block.
    ASSERT_EQ (onChangeCalls["host_int"].size(), 1u);
    EXPECT_TRUE (onChangeCalls["host_float"].empty());

    runBlock();
    ASSERT_EQ (onChangeCalls["host_float"].size(), 1u);
    EXPECT_FLOAT_EQ (onChangeCalls["host_float"].front().value, 5.0f);
    // Still one call: the block does not repeat what was already delivered.
    EXPECT_EQ (onChangeCalls["host_int"].size(), 1u);
}

TEST_F (ParameterManagerTest, ValueAlternativesAndSnapping)
{
    struct Case
    {
        const char* id;
        AttachmentValue value;
        float expected;
    };

    // The order matters: the last case expects the 2.6 that an earlier case stored in
    // hidden_float. For host_int, 2.6 rounds to the nearest step, 3, and for host_float, 40 stops
    // at the upper limit of 12.
    const Case cases[] = {
        {"host_choice", 3, 3.0f}, // the fourth of five choices
        {"hidden_choice", 3, 3.0f},
        {"host_int", 2.6f, 3.0f},             // host values snap to legal values
        {"hidden_float", 2.6f, 2.6f},         // hidden values are kept as given
        {"host_float", 40.0f, 12.0f},         // and host values stay inside the range
        {"hidden_float", BigValue {1}, 2.6f}, // a 16-byte value is ignored
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        manager.setValue (c.id, c.value, false);
        EXPECT_FLOAT_EQ (manager.getValue (c.id), c.expected);
    }

    listener.take();
    // An ignored value must not be announced either, even when notification is asked for.
    manager.setValue ("hidden_choice", BigValue {2}, true);
    EXPECT_TRUE (listener.take().empty());

    // A silent change of a switch still reaches the listeners and the saved state.
    manager.setValue ("host_bool", 1.0f, false);
    EXPECT_EQ (listener.take().size(), 1u);
    juce::MemoryBlock block;
    manager.writeState (block);
    const auto saved = juce::ValueTree::readFromData (block.getData(), block.getSize());
    // The saved tree keeps a host parameter as a child with the properties "id" and "value",
    // unlike the hidden ones, which use the manager's own property names.
    EXPECT_FLOAT_EQ (static_cast<float> (saved.getChildWithProperty ("id", "host_bool")["value"]), 1.0f);
}

TEST_F (ParameterManagerTest, ListenersAreKeptOnceAndMayLeaveDuringANotification)
{
    // The fixture already added this listener for the same id; the second call must not make it
    // hear a change twice.
    manager.addListener ("hidden_float", &listener);

    // Takes another listener off the list from inside its own call, while the manager is still
    // going through that list.
    struct RemovingListener : ParameterManager::Listener
    {
        void parameterChanged (const juce::String& id, float) override
        {
            ++calls;
            manager->removeListener (id, other);
        }

        ParameterManager* manager = nullptr;
        ParameterManager::Listener* other = nullptr;
        int calls = 0;
    };

    RecordingListener later;
    RemovingListener remover;
    remover.manager = &manager;
    remover.other = &later;

    manager.addListener ("hidden_float", &remover);
    // Added after the remover, so its turn has not come when it is removed, and it must then be
    // skipped.
    manager.addListener ("hidden_float", &later);
    // A null listener and an unknown id are accepted without effect; the notification below would
    // otherwise reach them.
    manager.addListener ("hidden_float", nullptr);
    manager.addListener ("no_such_id", &later);

    manager.setValue ("hidden_float", 0.1f, true);

    EXPECT_EQ (listener.take().size(), 1u);
    EXPECT_EQ (remover.calls, 1);
    EXPECT_TRUE (later.take().empty());

    // The remover is local to this test and TearDown does not know it, so it has to be taken off
    // before it goes out of scope.
    manager.removeListener ("hidden_float", &remover);
}

TEST_F (ParameterManagerTest, UnregisteredIdsAreIgnored)
{
    EXPECT_EQ (manager.getValue ("nope"), 0.0f);
    manager.setValue ("nope", 1.0f, true);
    manager.beginGesture ("nope");
    manager.endGesture ("nope");
    // A hidden id is registered but has no host parameter to begin a gesture on, so this must do
    // nothing.
    manager.beginGesture ("hidden_float");
    manager.endGesture ("hidden_float");
    manager.removeListener ("nope", &listener);
    EXPECT_EQ (manager.getValue ("nope"), 0.0f);
    // An unknown id gives a record with default contents, which a caller can recognise by its
    // empty id.
    EXPECT_EQ (manager.getParamData ("nope").id, "");
    EXPECT_EQ (manager.getParamData ("nope").type, Type::Float);
    EXPECT_TRUE (listener.take().empty());
}

class ParameterManagerStateTest : public ParameterManagerTest
{
protected:
    // Goes through the bytes that a host would store and parses them again, so the tests see what
    // is really saved and not the live tree.
    juce::ValueTree writtenTree()
    {
        juce::MemoryBlock block;
        manager.writeState (block);
        return juce::ValueTree::readFromData (block.getData(), block.getSize());
    }

    // Counts instead of searching, because a lookup by property would stop at the first match and
    // hide a duplicate.
    static int countHiddenChildren (const juce::ValueTree& tree, const juce::String& id)
    {
        int count = 0;
        for (const auto& child : tree)
            if (child.hasType (ParameterManager::hiddenParamType)
                && child[ParameterManager::hiddenParamNameProperty].toString() == id)
                ++count;
        return count;
    }

    // Serialises the tree and passes it to loadState, so a test can edit a tree and still use the
    // real entry point. The result is that of loadState.
    bool load (const juce::ValueTree& tree)
    {
        juce::MemoryOutputStream stream;
        tree.writeToStream (stream);
        return manager.loadState (stream.getData(), static_cast<int> (stream.getDataSize()));
    }
};

TEST_F (ParameterManagerStateTest, HiddenValuesAreStoredOncePerIdAndRestored)
{
    const auto initial = writtenTree();
    ASSERT_TRUE (initial.hasType ("test_state"));
    EXPECT_EQ (countHiddenChildren (initial, "hidden_float"), 1);
    EXPECT_EQ (countHiddenChildren (initial, "host_float"), 0);

    manager.setValue ("hidden_float", 0.75f, true);
    manager.setValue ("hidden_choice", 2, true);
    manager.setValue ("host_float", -12.0f, true);
    manager.setValue ("host_bool", 1.0f, true);

    // The first write is thrown away. A second one follows so that a manager which appended hidden
    // values at each save would show two children per id.
    writtenTree();
    const auto saved = writtenTree();
    for (const auto* id : {"hidden_float", "hidden_choice", "hidden_bool"})
        EXPECT_EQ (countHiddenChildren (saved, id), 1) << id;
    EXPECT_FLOAT_EQ (
        static_cast<float> (saved.getChildWithProperty (ParameterManager::hiddenParamNameProperty,
                                                        "hidden_float")[ParameterManager::hiddenParamValueProperty]),
        0.75f);

    // Moves each value away from the saved one, as a load that did nothing would otherwise pass.
    manager.setValue ("hidden_float", 0.0f, true);
    manager.setValue ("hidden_choice", 4, true);
    manager.setValue ("host_float", 0.0f, true);
    manager.setValue ("host_bool", 0.0f, true);

    ASSERT_TRUE (load (saved));
    EXPECT_FLOAT_EQ (manager.getValue ("hidden_float"), 0.75f);
    EXPECT_FLOAT_EQ (manager.getValue ("hidden_choice"), 2.0f);
    EXPECT_FLOAT_EQ (manager.getValue ("host_float"), -12.0f);
    EXPECT_FLOAT_EQ (manager.getValue ("host_bool"), 1.0f);
}

TEST_F (ParameterManagerStateTest, RestoreSkipsUnknownIdsAndDefaultsMissingValues)
{
    // The default is 1, so starting from 0 makes the fall-back to the default visible.
    manager.setValue ("hidden_bool", 0.0f, true);

    juce::ValueTree tree ("test_state");
    // A void value leaves the value property out altogether, which gives a child that has an id
    // and nothing to restore.
    auto addHidden = [&tree] (const char* id, const juce::var& value)
    {
        juce::ValueTree child (ParameterManager::hiddenParamType);
        child.setProperty (ParameterManager::hiddenParamNameProperty, id, nullptr);
        if (!value.isVoid())
            child.setProperty (ParameterManager::hiddenParamValueProperty, value, nullptr);
        tree.appendChild (child, nullptr);
    };

    addHidden ("hidden_float", 0.9);
    // The unknown id and the foreign child sit between valid entries, so a restore that stopped at
    // either would miss hidden_choice.
    addHidden ("removed_in_this_version", 5);
    tree.appendChild (juce::ValueTree ("something_else"), nullptr);
    addHidden ("hidden_choice", 4);
    addHidden ("hidden_bool", {});

    ASSERT_TRUE (load (tree));
    EXPECT_FLOAT_EQ (manager.getValue ("hidden_float"), 0.9f);
    EXPECT_FLOAT_EQ (manager.getValue ("hidden_choice"), 4.0f);
    EXPECT_FLOAT_EQ (manager.getValue ("hidden_bool"), 1.0f);
    // The unknown id was skipped and not registered: reading it gives 0, not the stored 5.
    EXPECT_EQ (manager.getValue ("removed_in_this_version"), 0.0f);
}

TEST_F (ParameterManagerStateTest, DataWithoutAStateTreeChangesNothing)
{
    manager.setValue ("hidden_float", 0.6f, true);

    // Covers bytes that are no tree and, below, no bytes at all; both must be refused with false.
    const char garbage[] = "not a value tree at all";
    EXPECT_FALSE (manager.loadState (garbage, static_cast<int> (sizeof (garbage))));
    EXPECT_FALSE (manager.loadState (nullptr, 0));

    // A well-formed tree whose child would be valid, but under another root type. The 0.1 in it
    // must not replace the 0.6 set above.
    juce::ValueTree foreign ("another_state");
    juce::ValueTree child (ParameterManager::hiddenParamType);
    child.setProperty (ParameterManager::hiddenParamNameProperty, "hidden_float", nullptr);
    child.setProperty (ParameterManager::hiddenParamValueProperty, 0.1, nullptr);
    foreign.appendChild (child, nullptr);
    EXPECT_FALSE (load (foreign));

    EXPECT_FLOAT_EQ (manager.getValue ("hidden_float"), 0.6f);
    // The live state also keeps its own type, so none of the refused trees took its place.
    EXPECT_TRUE (manager.getState().hasType ("test_state"));
}

TEST_F (ParameterManagerStateTest, RestoredValuesAreFiniteAndInsideTheirRange)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<double>::infinity();

    struct Case
    {
        const char* id;
        juce::var stored;
        float expected;
    };

    // A value that is not finite gives the default; the rest are held to the range, except a float
    // left with the default range, which keeps any finite value.
    const Case cases[] = {
        {"hidden_choice", nan, 0.0f},
        {"hidden_choice", 1.0e20, 4.0f},
        {"hidden_choice", -infinity, 0.0f},
        {"hidden_choice", "3", 3.0f},
        {"hidden_bool", 7, 1.0f},
        {"hidden_bool", nan, 1.0f},
        {"hidden_float", nan, 0.25f},
        {"hidden_float", 3.0, 3.0f},
        {"hidden_float", 1.0e300, std::numeric_limits<float>::max()},
        {"host_float", nan, -36.0f},
        {"host_float", 1.0e30, 12.0f},
        {"host_choice", nan, 0.0f},
        {"host_choice", -1.0e20, 0.0f},
        {"host_int", 1.0e10, 7.0f},
    };

    for (const auto& c : cases)
    {
        // The stream prints any double; the framework's text of one casts it to int, undefined for NaN.
        SCOPED_TRACE (testing::Message() << c.id << " " << static_cast<double> (c.stored));

        // Away from the default, so that a restore to it shows.
        manager.setValue (c.id, 1.0f, true);
        // Flushes the callbacks due on the audio thread, so that after the clear an audio-thread
        // call can come from the restore alone.
        runBlock();
        onChangeCalls.clear();

        auto tree = writtenTree();
        // A copied ValueTree refers to the same underlying node, so setting a property on the
        // loop's copy changes the tree itself.
        for (auto child : tree)
        {
            if (child["id"].toString() == c.id)
                child.setProperty ("value", c.stored, nullptr);
            // Host and hidden children name their ids with different properties; a case matches in
            // one of the two ways, and the other test leaves the child as it is.
            if (child[ParameterManager::hiddenParamNameProperty].toString() == c.id)
                child.setProperty (ParameterManager::hiddenParamValueProperty, c.stored, nullptr);
        }

        ASSERT_TRUE (load (tree));
        EXPECT_FLOAT_EQ (manager.getValue (c.id), c.expected);

        runBlock();
        manager.deliverPendingChanges();
        // A result of 1, as for hidden_bool, equals the value set beforehand, so no callback has
        // to follow and there is nothing to check.
        if (manager.getValue (c.id) != 1.0f)
        {
            ASSERT_FALSE (onChangeCalls[c.id].empty());
            // The last call is compared because a record can have been called more than once by
            // then; what counts is that the callback ends at the restored value.
            EXPECT_FLOAT_EQ (onChangeCalls[c.id].back().value, c.expected);
        }
    }
}

// Builds by hand the start of a serialised tree, with a root type that would be accepted, so the
// refusal must come from the counts and not from the name.
TEST_F (ParameterManagerStateTest, DamagedStateIsIgnored)
{
    manager.setValue ("hidden_float", 0.6f, true);

    // A state tree that claims 2^28 children: the framework's reader would ask for gigabytes.
    juce::MemoryOutputStream bytes;
    bytes.writeString ("test_state");
    // A tree is written as its type, the number of properties, then the number of children. Here
    // there are no properties, and the bytes end right after the child count, so not one of the
    // claimed children exists.
    bytes.writeCompressedInt (0);
    bytes.writeCompressedInt (1 << 28);

    EXPECT_FALSE (manager.loadState (bytes.getData(), static_cast<int> (bytes.getDataSize())));
    EXPECT_FLOAT_EQ (manager.getValue ("hidden_float"), 0.6f);
}

// Converting a double outside the int range with a plain cast is undefined in C++. toInt gives 0
// for NaN, stops at the nearest limit for values too large or too small, and otherwise cuts
// towards zero: 2.9 gives 2 and -2.9 gives -2.
TEST (ParameterManagerValues, IntsOfValuesBeyondTheIntRange)
{
    struct Case
    {
        double value;
        int expected;
    };

    const Case cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<int>::max()},
        {-1.0e20, std::numeric_limits<int>::min()},
        {2.9, 2},
        {-2.9, -2},
    };

    for (const auto& c : cases)
        EXPECT_EQ (ParameterManager::toInt (c.value), c.expected) << c.value;
}

//==============================================================================
class ManyHiddenParameters : public ::testing::Test
{
protected:
    static constexpr int count = 3000;

    // Assigns all callbacks to the audio thread and runs one block, since each record owes a first
    // callback. The counts are then set back to zero, so a test sees just the calls its own
    // changes cause.
    ManyHiddenParameters() : calls (static_cast<size_t> (count), 0)
    {
        juce::Array<ParamData> list;
        for (int i = 0; i < count; ++i)
        {
            auto record = makeRecord (Type::Float, "hidden_" + juce::String (i), false);
            // Each record has a counter of its own, found by index, so a callback that is lost or
            // repeated can be traced to its record.
            record.onChange = [this, i] (float) { ++calls[static_cast<size_t> (i)]; };
            list.add (record);
        }

        manager.createParameters (list, processor, "test_state", nullptr);
        for (int i = 0; i < count; ++i)
            manager.runCallbackOnAudioThread ("hidden_" + juce::String (i));
        runOnOtherThread ([this] { manager.processPendingChanges(); });
        std::fill (calls.begin(), calls.end(), 0);
    }

    Testing::TestProcessor processor;
    ParameterManager manager;
    std::vector<int> calls;
};

// Makes three rounds of 3000 changes, 9000 in all, without a flush between them. The single block
// afterwards must call each record once, with the value of the last round.
TEST_F (ManyHiddenParameters, NoChangeIsDroppedWhileNoBlockRuns)
{
    // More changes than a queue has slots, as when the host suspends processing.
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < calls.size(); ++i)
            manager.setParameterValue ("hidden_" + juce::String (i), static_cast<float> (round), false);

    runOnOtherThread ([this] { manager.processPendingChanges(); });

    for (size_t i = 0; i < calls.size(); ++i)
        ASSERT_EQ (calls[i], 1) << i;
    // The last record of the last round: its value is 2, as the rounds count 0, 1, 2.
    EXPECT_FLOAT_EQ (manager.getParamData ("hidden_2999").currentValue, 2.0f);
}

TEST_F (ManyHiddenParameters, TheAudioBlockDoesNotAllocate)
{
    {
        // Proves first that the counter notices an allocation; if it did not, the zero expected
        // below would mean nothing.
        Testing::ScopedAllocationCounter counter;
        auto probe = std::make_unique<int> (1);
        ASSERT_GE (counter.getCount(), 1) << "the allocation counter is not in place";
    }

    // Setting the values may allocate, which is why it happens here, before the counter of the
    // block exists.
    for (size_t i = 0; i < 1000; ++i)
        manager.setParameterValue ("hidden_" + juce::String (i), 1.0f, false);

    // Starts at -1 so that a block that did not run cannot pass as one without allocations.
    long allocations = -1;
    runOnOtherThread (
        [&]
        {
            // Created inside the thread's work, so the cost of starting the thread is left out and
            // the flush alone is measured.
            Testing::ScopedAllocationCounter counter;
            manager.processPendingChanges();
            allocations = counter.getCount();
        });

    EXPECT_EQ (allocations, 0);
    // Record 999 is the last of the 1000 changed, so the flush did its work and did not reach zero
    // by skipping it.
    EXPECT_EQ (calls[999], 1);
}

} // namespace
} // namespace Quorel::Core::Parameters
