/*
 * Checks what a host gets back when it saves or restores the session from its own thread, in
 * particular while the message thread is blocked. HostedProcessor runs a processor as a host
 * would, and whileTheMessageThreadIsHeld makes calls from another thread while this one dispatches
 * nothing. Such a save draws on a kept copy of the session, which the processor refreshes while
 * messages run, so the helpers pump until that copy holds an expected change. Settled saves, made
 * on the message thread until two agree, are the reference the others are compared with. The last
 * tests cover opening an editor, taking the message lock and destroying the processor during a
 * call.
 */
#include "processor/PluginAudioProcessor.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "state/create/CreateArrangementManager.h"
#include "tests/hosting/SavedSessions.h"
#include "tests/processor/SavedStateComparison.h"
#include "tests/support/ScopedStandaloneFactory.h"
#include "theory/scales/ScalesData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace Quorel::Plugin
{
namespace
{

using Core::Sequencer::ActionContext;
constexpr int blockSize = 256;

// Dispatches messages for the whole time given. The audio side does not move meanwhile; that takes
// a call to HostedProcessor::block.
void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

/** Runs the calls on a host thread while this, the message thread, waits for them and runs nothing, as
    when it waits for a lock the host thread holds. False when they had not returned within ten seconds;
    this thread then dispatches until they have. */
bool whileTheMessageThreadIsHeld (const std::function<void()>& calls)
{
    std::mutex lock;
    std::condition_variable returned;
    bool done = false;
    std::thread host (
        [&]
        {
            calls();
            // The flag is set under the lock that the waiting side holds while it tests it, so the
            // wake-up cannot fall between that test and the wait.
            const std::lock_guard<std::mutex> hold (lock);
            done = true;
            returned.notify_all();
        });

    bool inTime = false;
    {
        std::unique_lock<std::mutex> hold (lock);
        // The condition is tested before waiting and after each wake-up, so calls that finish
        // early or a spurious wake-up do no harm. Nothing is dispatched during this wait, which is
        // what holds the message thread.
        inTime = returned.wait_for (hold, std::chrono::seconds (10), [&] { return done; });
    }
    // A late call may be waiting for this thread, and joining at once would then block both for
    // good, so messages are dispatched until it is done. When the calls were in time the loop ends
    // before any pump, and whatever they posted is still queued on return; several tests depend on
    // that.
    for (;;)
    {
        {
            const std::lock_guard<std::mutex> hold (lock);
            if (done)
                break;
        }
        pump (10);
    }
    host.join();
    return inTime;
}

juce::ValueTree treeOf (const juce::MemoryBlock& blob) { return Testing::HostedState::tree (blob); }

// Reads a parameter the host can see, stored as a child with an id and a value. An id that is not
// there reads as 0, so comparing with 0 would not tell a missing entry from a zero.
float hostValue (const juce::MemoryBlock& blob, const char* id)
{
    return static_cast<float> (treeOf (blob).getChildWithProperty ("id", id)["value"]);
}

// Reads a parameter from the other form of entry, keyed by param_name with its value in param_val.
// As above, a missing entry reads as 0.
float hiddenValue (const juce::MemoryBlock& blob, const char* id)
{
    return static_cast<float> (treeOf (blob).getChildWithProperty ("param_name", id)["param_val"]);
}

// Rebuilds the project from the saved bytes and counts there, so the number is what a reopened
// session would have. An arrangement that is missing counts as 0, like an empty one.
size_t masterClips (const juce::MemoryBlock& blob, const char* arrangement)
{
    const Testing::ReadProject read (treeOf (blob));
    const auto found = read.project.findArrangementByIdentifier (arrangement);
    return found != nullptr ? found->getMasterTrack()->getClipUids().size() : 0;
}

// Gives a copy of a save with one value changed, which marks it so a test can tell which of
// several restores took effect. The id has to be in the save already, since a property cannot be
// set on an absent child.
juce::MemoryBlock withHidden (const juce::MemoryBlock& blob, const char* id, float value)
{
    auto tree = treeOf (blob);
    tree.getChildWithProperty ("param_name", id).setProperty ("param_val", value, nullptr);
    return Testing::HostedState::blob (tree);
}

/** An instance as a host runs it, with the messages of its start-up delivered. */
struct HostedProcessor
{
    explicit HostedProcessor (PluginAudioProcessor::EditorFactory editorFactory = {}) :
        processor (Edition::midi(), std::move (editorFactory))
    {
        processor.prepareToPlay (48000.0, blockSize);
        // One silent block and a short pump let the start-up's changes run before a test begins to
        // compare saves.
        block (juce::MidiBuffer());
        pump (50);
        // Looks the parameter up by id rather than by index. If none matches the pointer stays
        // null, which the parameterised test checks before using it.
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
                ranged != nullptr && ranged->paramID == keysLockPower)
                hostParameter = parameter;
    }

    // The MIDI buffer is taken by value because processBlock may write to it. The analyser's timer
    // callback is called by hand after each block, so detection follows the number of blocks and
    // not the clock.
    void block (juce::MidiBuffer midi)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        processor.processBlock (buffer, midi);
        processor.getMidiAnalyser().timerCallback();
    }

    /** Played chords reach the analyser and, with detection recording on, the analyse track. */
    void play (std::initializer_list<int> keys)
    {
        juce::MidiBuffer on, off;
        for (const auto key : keys)
        {
            on.addEvent (juce::MidiMessage::noteOn (1, key, 0.8f), 0);
            off.addEvent (juce::MidiMessage::noteOff (1, key), 10);
        }
        block (on);
        // The keys stay down through the first block and three silent ones, so the analyser is
        // called four times with the chord held before the release. That is 1024 samples, about 21
        // ms at 48 kHz.
        for (int held = 0; held < 3; ++held)
            block (juce::MidiBuffer());
        block (off);
    }

    void addChord (const char* arrangement, int root, double start)
    {
        const auto target = processor.getProject()->findArrangementByIdentifier (arrangement);
        const ActionContext edit;
        const auto clip = target->getClip (target->createNoteSequenceClip ("Chord", true, edit));
        // Intervals of 0, 4 and 7 semitones make a major triad: root 60 gives the keys 60, 64 and
        // 67. The notes are in the clip before it is attached to the master track.
        for (const int interval : {0, 4, 7})
            clip->getNoteSequence()->createNote ({(std::uint8_t) (root + interval), 100, 0.0, 1920.0}, edit);
        target->getMasterTrack()->attachClip (clip->getUid(), start, 1920.0, edit);
    }

    /** A save from a host thread while the message thread is held. */
    juce::MemoryBlock heldSave()
    {
        // If the bound is missed the test is marked as failed, but the blob is still filled,
        // because the helper joins the thread before it returns.
        juce::MemoryBlock blob;
        EXPECT_TRUE (whileTheMessageThreadIsHeld ([&] { processor.getStateInformation (blob); }))
            << "the save did not return within its bound";
        return blob;
    }

    /** A held save once the kept session holds what the check asks for, or the last one after ten
        seconds. */
    juce::MemoryBlock keptSaveHolding (const std::function<bool (const juce::MemoryBlock&)>& holds)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        juce::MemoryBlock blob;
        do
        {
            // The pump gives the processor time to bring its kept session up to date; the held
            // save after it then shows how far that has come. On a timeout the last save is
            // returned, and it is left to the caller's own check to fail.
            pump (200);
            blob = heldSave();
        } while (!holds (blob) && std::chrono::steady_clock::now() < giveUp);
        return blob;
    }

    /** A save on the message thread once two in a row agree. */
    juce::MemoryBlock settledSave()
    {
        juce::MemoryBlock previous, current;
        processor.getStateInformation (previous);
        // Each round runs a block and 50 ms of messages, so work from either side can still land.
        // Fifty rounds take at least 2.5 seconds, after which the last save is returned even if it
        // still differed from the one before.
        for (int attempt = 0; attempt < 50; ++attempt)
        {
            block (juce::MidiBuffer());
            pump (50);
            current.reset();
            processor.getStateInformation (current);
            if (current == previous)
                break;
            previous = current;
        }
        return current;
    }

    static constexpr const char* keysLockPower = "global_keys_lock_power";
    PluginAudioProcessor processor;
    // Owned by the processor and valid only as long as it lives. It points to the parameter whose
    // id is keysLockPower.
    juce::AudioProcessorParameter* hostParameter = nullptr;
};

/** One case of the host calls: what brings the session there and gives the save looked at, and what
    that save, and the next settled one, hold. */
struct StateCallCase
{
    const char* name;
    // Runs on the message thread and returns the save to look at. It may start host threads and
    // make checks of its own on the way.
    std::function<juce::MemoryBlock (HostedProcessor&)> saveAfter;
    // Applied twice, to that save and to a later settled one, so it may only ask for what is still
    // true once all queued messages have run.
    std::function<bool (const juce::MemoryBlock&)> holds;
};

const StateCallCase stateCallCases[] = {
    {"chords added to the chord set with no editor and no parameter",
     [] (HostedProcessor& host)
     {
         // The session as it stands once the start-up's own changes are kept.
         juce::MemoryBlock last = host.heldSave();
         // Waits until two held saves in a row are equal. The predicate remembers the latest blob
         // through the captured reference, so each save is compared with the one before it.
         host.keptSaveHolding (
             [&last] (const juce::MemoryBlock& blob)
             {
                 const bool same = blob == last;
                 last = blob;
                 return same;
             });
         // Eight chords with roots 48 to 55 lie end to end, starting at 0, 1920 and so on up to
         // 13440. No parameter changes with them, so the kept session has to notice the edit of
         // the project by itself.
         for (int c = 0; c < 8; ++c)
             host.addChord ("chord_set", 48 + c, c * 1920.0);
         return host.keptSaveHolding ([] (const auto& blob) { return masterClips (blob, "chord_set") == 8; });
     },
     [] (const auto& blob) { return masterClips (blob, "chord_set") == 8; }},

    {"chords detected from played notes after the recording switch was kept",
     [] (HostedProcessor& host)
     {
         host.processor.getParameterManager().setValue ("detect_rec", Core::Parameters::AttachmentValue (1), true);
         // Waits until the switch is in the kept session, so that the chords played next are the
         // only change left to notice.
         host.keptSaveHolding ([] (const auto& blob) { return hiddenValue (blob, "detect_rec") == 1.0f; });
         // Four chords, with the last one equal to the first. It follows a different chord, so it
         // is expected as a clip of its own, which makes four on the analyse track.
         for (const auto root : {60, 65, 67, 60})
             host.play ({root, root + 4, root + 7});
         return host.keptSaveHolding ([] (const auto& blob) { return masterClips (blob, "analyse") == 4; });
     },
     [] (const auto& blob) { return masterClips (blob, "analyse") == 4 && hiddenValue (blob, "detect_rec") == 1.0f; }},

    {"a chord added after the host's parameter change was kept",
     [] (HostedProcessor& host)
     {
         // Set from a short-lived thread because a host may change parameters away from the
         // message thread. The join makes sure that the change is made before the wait begins.
         std::thread ([&host] { host.hostParameter->setValueNotifyingHost (1.0f); }).join();
         host.keptSaveHolding ([] (const auto& blob)
                               { return hostValue (blob, HostedProcessor::keysLockPower) == 1.0f; });
         host.addChord ("arrange", 60, 0.0);
         return host.keptSaveHolding ([] (const auto& blob) { return masterClips (blob, "arrange") == 1; });
     },
     [] (const auto& blob)
     { return masterClips (blob, "arrange") == 1 && hostValue (blob, HostedProcessor::keysLockPower) == 1.0f; }},

    {"the host's parameter set after a restore that could not reach the message thread",
     [] (HostedProcessor& host)
     {
         juce::MemoryBlock session;
         host.processor.getStateInformation (session);
         // The session is saved while the parameter is 0, and the parameter is then set to 1.
         // Reading 0 after the restore can therefore only come from the restore, and the -4 shows
         // later that the rest of it arrived too.
         session = withHidden (session, "grid_size", -4.0f);
         host.hostParameter->setValueNotifyingHost (1.0f);
         pump (50);

         // Starts outside the range of 0 to 1 that host values have, so it cannot be mistaken for
         // a value that was read.
         float readOnReturn = -1.0f;
         juce::MemoryBlock saved;
         EXPECT_TRUE (whileTheMessageThreadIsHeld (
             [&]
             {
                 host.processor.setStateInformation (session.getData(), (int) session.getSize());
                 readOnReturn = host.hostParameter->getValue();
                 // The host's change comes after the restore, so it has to win over the restored 0
                 // even though the rest of the restore is still queued at this point.
                 host.hostParameter->setValueNotifyingHost (1.0f);
                 host.processor.getStateInformation (saved);
             }));
         EXPECT_EQ (readOnReturn, 0.0f) << "the restored value is not readable when the restore returns";
         return saved;
     },
     [] (const auto& blob)
     { return hostValue (blob, HostedProcessor::keysLockPower) == 1.0f && hiddenValue (blob, "grid_size") == -4.0f; }},

    {"a restore on the message thread after one still queued",
     [] (HostedProcessor& host)
     {
         juce::MemoryBlock session;
         host.processor.getStateInformation (session);
         const auto older = withHidden (session, "grid_size", -4.0f), later = withHidden (session, "grid_size", -1.0f);
         // The message thread dispatches nothing meanwhile, so the older restore with -4 is still
         // queued when the later one runs directly on this thread.
         whileTheMessageThreadIsHeld ([&]
                                      { host.processor.setStateInformation (older.getData(), (int) older.getSize()); });
         host.processor.setStateInformation (later.getData(), (int) later.getSize());
         // Read without any dispatching, so the restore has to be complete on return. The settled
         // save checked afterwards shows that the older one does not come back once the queue
         // runs.
         EXPECT_EQ (host.processor.getParameterManager().getValue ("grid_size"), -1.0f);
         juce::MemoryBlock saved;
         host.processor.getStateInformation (saved);
         return saved;
     },
     [] (const auto& blob) { return hiddenValue (blob, "grid_size") == -1.0f; }},

    {"a restore on the message thread after a preset's restore posted",
     [] (HostedProcessor& host)
     {
         juce::MemoryBlock session;
         host.processor.getStateInformation (session);
         const auto preset = withHidden (session, "grid_size", -2.0f), later = withHidden (session, "grid_size", -1.0f);
         // The preset's restore, marked -2, only joins the queue here. The host's restore, marked
         // -1, overtakes it, and the queued one must not undo that later.
         host.processor.postStateRestore (preset.getData(), (int) preset.getSize());
         host.processor.setStateInformation (later.getData(), (int) later.getSize());
         EXPECT_EQ (host.processor.getParameterManager().getValue ("grid_size"), -1.0f)
             << "the host's restore is not done when it returns";
         return host.heldSave();
     },
     [] (const auto& blob) { return hiddenValue (blob, "grid_size") == -1.0f; }},

    {"a save on the message thread while a restore is queued",
     [] (HostedProcessor& host)
     {
         juce::MemoryBlock session;
         host.processor.getStateInformation (session);
         const auto queued = withHidden (session, "grid_size", -4.0f);
         whileTheMessageThreadIsHeld (
             [&] { host.processor.setStateInformation (queued.getData(), (int) queued.getSize()); });
         // No messages ran after the restore was queued, so the save itself has to take it into
         // account; otherwise it would give back the session from before, without the -4.
         juce::MemoryBlock saved;
         host.processor.getStateInformation (saved);
         return saved;
     },
     [] (const auto& blob) { return hiddenValue (blob, "grid_size") == -4.0f; }},

    {"the kept session right after a restore that held a value to its range",
     [] (HostedProcessor& host)
     {
         juce::MemoryBlock session;
         host.processor.getStateInformation (session);
         auto tree = treeOf (session);
         // Asks for 7 where the range ends at 1. The kept session has to hold the value the
         // parameter really took, not the number in the blob that was restored.
         tree.getChildWithProperty ("id", HostedProcessor::keysLockPower).setProperty ("value", 7.0f, nullptr);
         const auto unbounded = Testing::HostedState::blob (tree);
         host.processor.setStateInformation (unbounded.getData(), (int) unbounded.getSize());
         return host.heldSave();
     },
     [] (const auto& blob) { return hostValue (blob, HostedProcessor::keysLockPower) == 1.0f; }},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failure would print the bytes of the case instead of its name.
void PrintTo (const StateCallCase& c, std::ostream* os) { *os << c.name; }

class HostStateCallCases : public ::testing::TestWithParam<StateCallCase>
{
};

// A save that cannot reach the message thread gives the session as it stands, whatever changed it; once
// the message thread runs, the settled session holds the same.
TEST_P (HostStateCallCases, TheSaveAndTheNextSettledSaveHoldTheSessionAsItStands)
{
    HostedProcessor host;
    ASSERT_NE (host.hostParameter, nullptr);
    const auto saved = GetParam().saveAfter (host);
    EXPECT_TRUE (GetParam().holds (saved)) << "what it saves";
    // Looked at only after the first check, since settling dispatches messages and lets whatever
    // was queued run. That is where a stale restore or a lost change would show.
    EXPECT_TRUE (GetParam().holds (host.settledSave())) << "what the next settled save holds";
}

INSTANTIATE_TEST_SUITE_P (Cases, HostStateCallCases, ::testing::ValuesIn (stateCallCases),
                          [] (const auto& testInfo)
                          {
                              // Test names may not hold spaces or punctuation, so only letters and
                              // digits are kept. Two cases that differ only in the characters
                              // dropped here would clash.
                              std::string name;
                              for (const char* c = testInfo.param.name; *c != 0; ++c)
                                  if (std::isalnum ((unsigned char) *c))
                                      name += *c;
                              return name;
                          });

// A host thread's save with nothing changed since the kept session returns it without waiting for the
// message thread; nothing is written while nothing changes, and nothing is kept in the standalone
// application, where no host thread saves.
TEST (HostStateCallsKeeping, NothingIsWrittenWhileNothingChangesNorKeptInTheStandalone)
{
    {
        HostedProcessor host;
        host.addChord ("chord_set", 60, 0.0);
        // The edit has to be in the kept session before writes are counted, or its own write would
        // fall into the period that is meant to be quiet.
        host.keptSaveHolding ([] (const auto& blob) { return masterClips (blob, "chord_set") == 1; });
        const auto writes = host.processor.getHostStateCalls().getKeptWrites();
        // Audio and messages go on for ten tick periods, so the processor has ten chances to write
        // again although the session stays the same.
        for (int tick = 0; tick < 10; ++tick)
        {
            host.block (juce::MidiBuffer());
            pump (HostStateCalls::keepTickMs);
        }
        EXPECT_EQ (host.processor.getHostStateCalls().getKeptWrites(), writes);
    }
    {
        // In place before the processor is built, so that the processor finds itself in the
        // standalone application from the start.
        const Testing::ScopedStandaloneFactory standalone;
        PluginAudioProcessor processor (Edition::midi());
        pump (50);
        const auto main = processor.getProject()->findArrangementByIdentifier ("arrange");
        main->createTrack ({false, "Edited"}, ActionContext());
        // The new track is a real change, and five tick periods would be enough to keep it in a
        // hosted instance. The count has to stay at zero all the same.
        pump (5 * HostStateCalls::keepTickMs);
        EXPECT_EQ (processor.getHostStateCalls().getKeptWrites(), 0);
    }
}

/** The keys of the Explore row's chords, clip by clip. */
std::vector<std::vector<int>> exploreKeys (PluginAudioProcessor& processor)
{
    // One list of keys for each clip, in the order of the master track, so comparing two results
    // tells whether any chord of the row changed or moved.
    std::vector<std::vector<int>> keys;
    const auto explore = processor.getCreateArrangementManager()->getExploreArrangement().lock();
    for (const auto uid : explore->getMasterTrack()->getClipUids())
    {
        auto& clip = keys.emplace_back();
        for (const auto& [noteUid, note] : explore->getClip (uid)->getNoteSequence()->getNotes())
            clip.push_back ((int) note->key);
    }
    return keys;
}

/** A session to reopen, and the edit that moves its Explore row off the chord set's own chords. */
struct ReopenedSession
{
    const char* name;
    // A null function means that the row stays as it was filled from the chord set.
    std::function<void (HostedProcessor&)> editExplore;
};

const ReopenedSession reopenedSessions[] = {
    {"chords on the chord set and the main track", nullptr},
    {"the Explore row locked to the Browse scale",
     [] (HostedProcessor& host)
     {
         // The scale has to be one that the row's chords do not already fit, as the test insists
         // that the edit changes their keys.
         host.processor.getBrowse().setSelectedScale (
             Core::MusicTheory::ScalesData::loadBuiltIn().getScaleByName ("F# Major scale")->getScaleId());
         host.processor.getCreateArrangementManager()->setExploreScaleLock (true);
     }},
    {"the Create page shown, the Explore row locked to the Browse scale",
     [] (HostedProcessor& host)
     {
         host.processor.getParameterManager().setValue ("main_tabs", Core::Parameters::AttachmentValue (1), true);
         host.processor.getBrowse().setSelectedScale (
             Core::MusicTheory::ScalesData::loadBuiltIn().getScaleByName ("D Minor scale")->getScaleId());
         host.processor.getCreateArrangementManager()->setExploreScaleLock (true);
     }},
    {"the Explore row filled from another chord set", [] (HostedProcessor& host)
     { host.processor.getCreate().setExploreChordSetUuid (host.processor.getDataLibrary().exploreSets[4]->uuid); }},
    {"the Explore row unlocked and transposed by hand",
     [] (HostedProcessor& host) { host.processor.getCreateArrangementManager()->transposeExplore (3); }},
};

// A save right after a restore gives the blob restored, byte for byte, whether the restore ran on the
// message thread or stays queued behind a held one: a reopen saves what it read until something changes,
// the Explore row as it was saved included.
TEST (HostStateCallsKeeping, ASaveRightAfterARestoreGivesTheBlobRestoredWhateverTheScheduling)
{
    for (const auto& reopening : reopenedSessions)
    {
        SCOPED_TRACE (reopening.name);
        juce::MemoryBlock session;
        juce::Uuid exploreSet;
        {
            // The source is destroyed at the end of this block, before anything is reopened, so
            // what comes back can only come from the saved bytes.
            HostedProcessor source;
            for (int c = 0; c < 4; ++c)
                source.addChord ("chord_set", 50 + c, c * 1920.0);
            source.addChord ("arrange", 48, 0.0);
            source.hostParameter->setValueNotifyingHost (1.0f);
            if (reopening.editExplore != nullptr)
            {
                const auto filled = exploreKeys (source.processor);
                reopening.editExplore (source);
                // Guards the case itself: if the edit left the keys alone, a restore that simply
                // refilled the row from the chord set would pass unnoticed.
                ASSERT_NE (exploreKeys (source.processor), filled) << "the row holds the set's own chords";
            }
            session = source.settledSave();
            exploreSet = source.processor.getCreate().getExploreChordSetUuid();
        }

        // Each session is reopened in both ways, in a fresh instance each time, so nothing from
        // the first restore can help the second.
        for (const bool heldUp : {false, true})
        {
            SCOPED_TRACE (heldUp ? "from a host thread, the message thread held" : "on the message thread");
            HostedProcessor reopened;
            juce::MemoryBlock saved;
            // Both calls are made back to back on the same thread. With the message thread held,
            // the restore has had no chance to finish there when the save asks for the session.
            const auto restoreThenSave = [&]
            {
                reopened.processor.setStateInformation (session.getData(), (int) session.getSize());
                reopened.processor.getStateInformation (saved);
            };
            if (heldUp)
                EXPECT_TRUE (whileTheMessageThreadIsHeld (restoreThenSave));
            else
                restoreThenSave();
            EXPECT_TRUE (saved == session) << "the save right after the restore";
            const auto settledBlob = reopened.settledSave();
            auto settled = treeOf (settledBlob), given = treeOf (session);
            // The projects are compared by content first, which gives a more telling message than
            // two unequal blobs do.
            Testing::expectSameProjects (Testing::ReadProject (given), Testing::ReadProject (settled));
            // Once the restore's later messages have run, the session is still the one restored.
            EXPECT_TRUE (settledBlob == session) << "the settled save, byte for byte";
            // The project was compared above, so it is taken out of both trees and the text
            // comparison covers the rest. These trees were read from the blobs, which stay as they
            // are.
            for (auto* tree : {&settled, &given})
                tree->getChildWithName ("Sequencer").removeProperty ("Project", nullptr);
            EXPECT_EQ (SavedState::firstDifference (settled, given), "") << "the settled save";
            EXPECT_EQ (reopened.processor.getCreate().getExploreChordSetUuid(), exploreSet);
        }
    }
}

// An editor the host opens right after a restore its thread could only queue opens on the restored
// session, as a host's VST2 editor does on Linux, which takes over the message thread to open it.
TEST (HostStateCallsKeeping, AnEditorOpenedWhileARestoreIsQueuedOpensOnTheRestoredSession)
{
    juce::MemoryBlock session;
    {
        HostedProcessor source;
        // The scale is written into the saved tree as a mark, so an editor that opens before the
        // restore has been applied would see another value.
        auto tree = treeOf (source.settledSave());
        tree.setProperty ("local_gui_scale", 1.25, nullptr);
        session = Testing::HostedState::blob (tree);
    }

    juce::var scaleSeen;
    // The factory notes the scale in the state at the moment the host asks for an editor, and
    // returns none, so no window is needed. The variable it writes to is declared first and
    // outlives the host.
    HostedProcessor host (
        [&scaleSeen] (PluginAudioProcessor& processor) -> juce::AudioProcessorEditor*
        {
            scaleSeen = processor.getParameterManager().getState().getProperty ("local_gui_scale");
            return nullptr;
        });
    EXPECT_TRUE (whileTheMessageThreadIsHeld (
        [&] { host.processor.setStateInformation (session.getData(), (int) session.getSize()); }));
    // Nothing is dispatched between the queued restore and this call, so opening the editor has to
    // bring the restore in by itself. The null from the factory is passed through.
    EXPECT_EQ (host.processor.createEditor(), nullptr);
    EXPECT_EQ (scaleSeen, juce::var (1.25)) << "the editor opened on the session before the restore";
    EXPECT_TRUE (host.settledSave() == session) << "the restore ran once, as given";
}

// A host thread's save that meets a change not yet kept waits for the message thread at most its bound,
// then gives the kept session.
TEST (HostStateCallsKeeping, AHostThreadsSaveWithAChangeNotKeptReturnsWithinItsBound)
{
    HostedProcessor host;
    // Saving until settled also leaves the kept session equal to this blob, which the final
    // comparison relies on.
    const auto kept = host.settledSave();
    // No message runs between this change and the held save, so the change cannot have been kept
    // yet. The save is expected without the -2, and within the ten seconds the helper allows.
    host.processor.getParameterManager().setValue ("grid_size", Core::Parameters::AttachmentValue (-2.0f), true);
    EXPECT_TRUE (host.heldSave() == kept);
}

// A thread holding the message thread saves the host's latest changes with what they set, as the
// message thread does.
TEST (HostStateCallsKeeping, ASaveByAThreadHoldingTheMessageThreadDeliversTheWaitingChanges)
{
    HostedProcessor host;
    std::vector<juce::AudioProcessorParameter*> changed;
    for (auto* parameter : host.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->paramID == "global_voice_grouping_power" || ranged->paramID == "global_voice_grouping_type")
                changed.push_back (parameter);
    // Both parameters have to be found, or the test would go on with less to change than it claims
    // to cover.
    ASSERT_EQ (changed.size(), 2u);

    std::thread (
        [&changed]
        {
            // Moves each value to the far end of its range: below 0.5 goes to 1, anything else to
            // 0. So it is a real change whatever the defaults are.
            for (auto* parameter : changed)
                parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 1.0f : 0.0f);
        })
        .join();
    juce::MemoryBlock saved;
    std::thread holder (
        [&]
        {
            // A thread other than the message thread gets this lock only when the message loop
            // lets it in, and may then act as if it were that thread.
            const juce::MessageManagerLock lock;
            host.processor.getStateInformation (saved);
        });
    // Joining straight away would block the message loop and the lock would never be granted, so
    // this dispatches until the save has delivered something.
    while (saved.isEmpty())
        pump (1);
    holder.join();

    EXPECT_TRUE (saved == host.settledSave()) << "the change reached the models after the save";
}

// The processor goes while a host thread is inside a call, at several points of it: a save returns a
// whole session, and neither call reads anything freed.
TEST (HostStateCallsKeeping, TheProcessorGoesWhileAHostThreadIsInsideACall)
{
    juce::MemoryBlock session;
    {
        PluginAudioProcessor source (Edition::midi());
        source.getStateInformation (session);
    }
    session = withHidden (session, "grid_size", -3.0f);

    // The spin counts run 0, 1, 5, 21, 85, 341 and 1365; the next, 5461, is past the limit. With
    // saves and restores that makes fourteen runs, each destroying the processor at a different
    // depth of the call.
    for (const bool restoring : {false, true})
        for (int spins = 0; spins <= 4000; spins = spins * 4 + 1)
        {
            SCOPED_TRACE ((restoring ? "restore, " : "save, ") + std::to_string (spins));
            auto processor = std::make_unique<PluginAudioProcessor> (Edition::midi());
            // A change not kept yet, so that a save waits for the message thread.
            processor->getParameterManager().setValue ("grid_size", Core::Parameters::AttachmentValue (-2.0f), true);
            juce::MemoryBlock saved;
            std::atomic<bool> returned {false};
            std::thread host (
                [&]
                {
                    if (restoring)
                        processor->setStateInformation (session.getData(), (int) session.getSize());
                    else
                        processor->getStateInformation (saved);
                    returned = true;
                });
            // Waits until the host thread is inside the call, so it has already read the pointer
            // that reset() clears below. The second condition ends the wait if the call was over
            // before it was ever seen inside.
            while (processor->getHostStateCalls().getCallsInside() == 0 && !returned)
                std::this_thread::yield();
            for (int spin = 0; spin < spins; ++spin)
                std::this_thread::yield();
            // Destroys the processor on the message thread while the call may still be running, so
            // the destructor and the call have to agree on who waits for whom.
            processor.reset();
            host.join();
            if (!restoring)
            {
                // A blob no longer than the header would carry no session at all, so the save has
                // to be longer even when the processor went away in the middle of it.
                EXPECT_GT (saved.getSize(), Testing::HostedState::headerSize);
            }
        }
}

} // namespace
} // namespace Quorel::Plugin
