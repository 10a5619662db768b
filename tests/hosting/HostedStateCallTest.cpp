// A host that holds a lock of its own around a state call made from one of its threads, while its
// message thread waits for that lock (a timer of its editor window, say), gets the call back: the
// plug-in's framework runs its messages on that same message thread once its editor is open, so a
// plug-in that waits without limit for its message thread there never returns.

#include "HostedPlugin.h"
#include "HostedState.h"
#include "SavedSessions.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace
{

using Quorel::Testing::Deliverable;
using Quorel::Testing::HostedState;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

/** The host's window around the plug-in's editor, on the desktop. */
class HostWindow : public juce::DocumentWindow
{
public:
    explicit HostWindow (juce::AudioProcessorEditor& editor) :
        juce::DocumentWindow ("Hosted editor", juce::Colours::black, 0, false)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&editor, true);
        setTopLeftPosition (0, 0);
        addToDesktop();
        setVisible (true);
    }

    ~HostWindow() override { clearContentComponent(); }

    void closeButtonPressed() override {}
};

void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

/** Runs the calls on a host thread that holds a lock of the host around them, while this, the message
    thread, waits for that lock. The framework's VST3 hosting takes the message thread itself around each
    state call (its message-manager lock), so there the lock the message thread waits for is that one,
    and this thread goes on dispatching for it. True when the calls returned within ten seconds; either
    way this thread dispatches afterwards until they have. */
bool callWhileTheMessageThreadWaitsForTheHostLock (bool hostTakesTheMessageThread, const std::function<void()>& calls)
{
    constexpr auto bound = std::chrono::seconds (10);
    std::timed_mutex hostLock;
    std::atomic<bool> held {false}, waiting {false}, done {false};
    std::thread host (
        [&]
        {
            const std::lock_guard<std::timed_mutex> lock (hostLock);
            held = true;
            while (!waiting)
                std::this_thread::yield();
            // The message thread is in its wait by now.
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
            calls();
            done = true;
        });

    while (!held)
        std::this_thread::yield();
    waiting = true;
    bool returned = false;
    if (hostTakesTheMessageThread)
    {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (!done && std::chrono::steady_clock::now() < until)
            pump (2);
        returned = done;
    }
    else
    {
        returned = hostLock.try_lock_for (bound);
        if (returned)
            hostLock.unlock();
    }
    while (!done)
        pump (10);
    host.join();
    return returned;
}

class HostedStateCallTest : public ::testing::TestWithParam<Deliverable>
{
public:
    /** Saves until two saves in a row agree, so that what the editor and the restores set going has
        settled. */
    juce::MemoryBlock settledState()
    {
        juce::MemoryBlock previous, current;
        plugin->getStateInformation (previous);
        for (int attempt = 0; attempt < 50; ++attempt)
        {
            renderBlocks (2);
            pump (50);
            current.reset();
            plugin->getStateInformation (current);
            if (current == previous)
                return current;
            previous = current;
        }
        ADD_FAILURE() << "the saved state never settled";
        return current;
    }

    void renderBlocks (int count)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int i = 0; i < count; ++i)
        {
            buffer.clear();
            plugin->processBlock (buffer, midi);
            midi.clear();
        }
    }

    juce::ValueTree treeOf (const juce::MemoryBlock& hostState) const
    {
        return HostedState::tree (HostedState::extract (GetParam().isVst3, hostState));
    }

    juce::AudioPluginFormatManager formats;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_P (HostedStateCallTest, SaveAndRestoreReturnWhileTheMessageThreadWaitsForTheHostsLock)
{
    const bool isVst3 = GetParam().isVst3;
    plugin = Quorel::Testing::loadDeliverable (formats, GetParam(), sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    {
        HostWindow window (*editor);
        pump (500);

        const auto before = settledState();
        auto edits = treeOf (before);
        ASSERT_TRUE (edits.isValid());
        // Settings a session carries besides the host parameters, and a detection recording.
        for (const auto& [id, value] : {std::pair {"grid_size", -3.0f}, std::pair {"chord_set_semis", 4.0f},
                                        std::pair {"rec_modes", 1.0f}, std::pair {"detect_rec", 1.0f}})
        {
            auto child = edits.getChildWithProperty ("param_name", id);
            ASSERT_TRUE (child.isValid()) << id;
            child.setProperty ("param_val", value, nullptr);
        }
        const auto restored = HostedState::replace (isVst3, before, HostedState::blob (edits));

        // As a validator's background-thread test: save, restore, save again, render, all under the
        // host's lock.
        juce::MemoryBlock saved, savedAfterRestore;
        const bool returned = callWhileTheMessageThreadWaitsForTheHostLock (
            isVst3,
            [&]
            {
                plugin->getStateInformation (saved);
                plugin->setStateInformation (restored.getData(), (int) restored.getSize());
                plugin->getStateInformation (savedAfterRestore);
                renderBlocks (4);
            });
        EXPECT_TRUE (returned) << "the state calls held the host's lock while the message thread waited for it";

        // The save gave the whole session it was asked for, and the save after the restore the restored
        // one, even where the message thread could not restore yet.
        EXPECT_EQ (Quorel::Testing::firstDifference (treeOf (before), treeOf (saved)), "");
        EXPECT_EQ (Quorel::Testing::firstDifference (edits, treeOf (savedAfterRestore)), "");

        // Once the message thread is free the restored session is the plug-in's, and it saves as it was
        // restored.
        const auto after = treeOf (settledState());
        for (const auto& id : {"grid_size", "chord_set_semis", "rec_modes", "detect_rec"})
            EXPECT_EQ (after.getChildWithProperty ("param_name", id)["param_val"],
                       edits.getChildWithProperty ("param_name", id)["param_val"])
                << id;
        auto expectedRest = edits.createCopy(), afterRest = after.createCopy();
        // A restore builds some rows of the project anew, with new ids.
        for (auto* tree : {&expectedRest, &afterRest})
            tree->getChildWithName ("Sequencer").removeProperty ("Project", nullptr);
        EXPECT_EQ (Quorel::Testing::firstDifference (expectedRest, afterRest), "");
    }
    editor.reset();
}

/** The host's parameter for the keys lock's power; the VST2 interface gives a host short names. */
juce::AudioProcessorParameter* keysLockPower (juce::AudioPluginInstance& plugin)
{
    for (const auto* name : {"Keys Lock Power", "Global K"})
        for (auto* parameter : plugin.getParameters())
            if (parameter->getName (64).contains (name))
                return parameter;
    return nullptr;
}

/** One case of a state call that cannot reach the message thread: what brings the plug-in there and gives
    the save looked at, and what that save and the next settled one hold. */
struct TimedOutCase
{
    const char* name;
    bool needsMidiInput;
    /** The framework's VST3 hosting hands a host's parameter change to the plug-in's processor with a
        later block, at a time of its choosing; the VST2 interface sets it at once. */
    bool setsAParameterFromTheHost;
    std::function<juce::MemoryBlock (class HostedTimedOutCallTest&)> saveAfter;
    std::function<bool (const juce::ValueTree& saved)> holds;
};

class HostedTimedOutCallTest : public HostedStateCallTest
{
public:
    /** Calls from a host thread while the message thread waits for the host's lock. */
    void whileHeld (const std::function<void()>& calls)
    {
        EXPECT_TRUE (callWhileTheMessageThreadWaitsForTheHostLock (GetParam().isVst3, calls))
            << "the state calls did not return within their bound";
    }

    juce::MemoryBlock heldSave()
    {
        juce::MemoryBlock saved;
        whileHeld ([&] { plugin->getStateInformation (saved); });
        return saved;
    }

    /** A held save once the kept session holds what the check asks for, or the last one after ten
        seconds. */
    juce::MemoryBlock keptSaveHolding (const std::function<bool (const juce::ValueTree&)>& holds)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        juce::MemoryBlock saved;
        do
        {
            pump (200);
            saved = heldSave();
        } while (!holds (treeOf (saved)) && std::chrono::steady_clock::now() < giveUp);
        return saved;
    }

    /** The settled session with the hidden values changed, restored on the message thread. */
    void restoreWith (std::initializer_list<std::pair<const char*, float>> hidden)
    {
        const auto before = settledState();
        auto edits = treeOf (before);
        for (const auto& [id, value] : hidden)
            edits.getChildWithProperty ("param_name", id).setProperty ("param_val", value, nullptr);
        const auto blob = HostedState::replace (GetParam().isVst3, before, HostedState::blob (edits));
        plugin->setStateInformation (blob.getData(), (int) blob.getSize());
        settledState();
    }

    void play (int root)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer on, none, off;
        for (const int key : {root, root + 4, root + 7})
        {
            on.addEvent (juce::MidiMessage::noteOn (1, key, 0.8f), 0);
            off.addEvent (juce::MidiMessage::noteOff (1, key), 10);
        }
        for (auto* midi : {&on, &none, &none, &off})
        {
            buffer.clear();
            auto copy = *midi;
            plugin->processBlock (buffer, copy);
            // The analyser reads what was played on a 20 ms timer of the message thread.
            pump (30);
        }
    }
};

float hiddenValue (const juce::ValueTree& state, const char* id)
{
    return static_cast<float> (state.getChildWithProperty ("param_name", id)["param_val"]);
}

size_t analyseClips (const juce::ValueTree& state)
{
    const Quorel::Testing::ReadProject read (state);
    const auto analyse = read.project.findArrangementByIdentifier ("analyse");
    return analyse != nullptr ? analyse->getMasterTrack()->getClipUids().size() : 0;
}

const TimedOutCase timedOutCases[] = {
    {"TheHostsParameterSetAfterARestoreThatCouldNotReachTheMessageThread", false, true,
     [] (HostedTimedOutCallTest& test)
     {
         auto& plugin = *test.plugin;
         auto* power = keysLockPower (plugin);
         EXPECT_NE (power, nullptr);
         if (power == nullptr)
             return juce::MemoryBlock();
         const auto before = test.settledState();
         auto edits = HostedState::tree (HostedState::extract (test.GetParam().isVst3, before));
         edits.getChildWithProperty ("param_name", "grid_size").setProperty ("param_val", -4.0f, nullptr);
         const auto session = HostedState::replace (test.GetParam().isVst3, before, HostedState::blob (edits));
         power->setValueNotifyingHost (1.0f);
         test.settledState();

         juce::MemoryBlock saved;
         test.whileHeld (
             [&]
             {
                 plugin.setStateInformation (session.getData(), (int) session.getSize());
                 power->setValueNotifyingHost (1.0f);
                 test.renderBlocks (1);
                 plugin.getStateInformation (saved);
             });
         return saved;
     },
     [] (const juce::ValueTree& state)
     {
         return hiddenValue (state, "grid_size") == -4.0f
                && static_cast<float> (state.getChildWithProperty ("id", "global_keys_lock_power")["value"]) == 1.0f;
     }},

    {"ChordsDetectedFromPlayedNotesAfterTheRecordingSwitchWasKept", true, false,
     [] (HostedTimedOutCallTest& test)
     {
         test.restoreWith ({{"detect_rec", 1.0f}});
         test.keptSaveHolding ([] (const auto& state) { return hiddenValue (state, "detect_rec") == 1.0f; });
         for (const int root : {60, 65, 67, 60})
             test.play (root);
         return test.keptSaveHolding ([] (const auto& state) { return analyseClips (state) == 4; });
     },
     [] (const juce::ValueTree& state) { return analyseClips (state) == 4; }},
};

// A save that cannot reach the plug-in's message thread gives the session as it stands, and the settled
// session once the message thread runs holds the same.
TEST_P (HostedTimedOutCallTest, ATimedOutCallHoldsTheSessionAsItStands)
{
    plugin = Quorel::Testing::loadDeliverable (formats, GetParam(), sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);
    // With its editor open, the plug-in's framework runs its messages on this thread.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    {
        HostWindow window (*editor);
        pump (500);
        renderBlocks (2);

        for (const auto& row : timedOutCases)
        {
            SCOPED_TRACE (row.name);
            if ((row.needsMidiInput && GetParam().passesAudio) || (row.setsAParameterFromTheHost && GetParam().isVst3))
                continue;
            const auto saved = row.saveAfter (*this);
            EXPECT_TRUE (row.holds (treeOf (saved))) << "what it saves";
            EXPECT_TRUE (row.holds (treeOf (settledState()))) << "what the next settled save holds";
        }
    }
    editor.reset();
}

INSTANTIATE_TEST_SUITE_P (Deliverables, HostedTimedOutCallTest,
                          ::testing::Values (Deliverable {"MidiVst3", QUOREL_MIDI_VST3, true, false},
                                             Deliverable {"MidiVst2", QUOREL_MIDI_VST2, false, false},
                                             Deliverable {"AudioVst3", QUOREL_AUDIO_VST3, true, true}),
                          [] (const auto& testInfo) { return std::string (testInfo.param.label); });

INSTANTIATE_TEST_SUITE_P (Deliverables, HostedStateCallTest,
                          ::testing::Values (Deliverable {"MidiVst3", QUOREL_MIDI_VST3, true, false},
                                             Deliverable {"MidiVst2", QUOREL_MIDI_VST2, false, false},
                                             Deliverable {"AudioVst3", QUOREL_AUDIO_VST3, true, true}),
                          [] (const auto& testInfo) { return std::string (testInfo.param.label); });

} // namespace
