// A host that holds a lock of its own around a state call made from one of its threads, while its
// message thread waits for that lock (a timer of its editor window, say), gets the call back: the
// plug-in's framework runs its messages on that same message thread once its editor is open, so a
// plug-in that waits without limit for its message thread there never returns.

#include "HostedPlugin.h"
#include "HostedState.h"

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
protected:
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

INSTANTIATE_TEST_SUITE_P (Deliverables, HostedStateCallTest,
                          ::testing::Values (Deliverable {"MidiVst3", QUOREL_MIDI_VST3, true, false},
                                             Deliverable {"MidiVst2", QUOREL_MIDI_VST2, false, false},
                                             Deliverable {"AudioVst3", QUOREL_AUDIO_VST3, true, true}),
                          [] (const auto& testInfo) { return std::string (testInfo.param.label); });

} // namespace
