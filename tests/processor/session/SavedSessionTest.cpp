#include "playback/engine/PlaybackEngineManager.h"
#include "playback/sampler/SoundManager.h"
#include "processor/PluginAudioProcessor.h"

#include "playback/sampler/InternalInstrumentId.h"
#include "processor/preferences/DataFolders.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "tests/playback/sampler/RenderedBank.h"
#include "tests/support/ScopedStandaloneFactory.h"
#include "transforms/voicing/VoicingTransform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace Quorel::Plugin
{
namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr Core::Sequencer::ActionContext quiet = Core::Sequencer::ActionContext::notifyOnly();

/** Runs the message loop in short slices until done() holds, for at most ten seconds. */
template <typename Predicate>
bool pumpUntil (Predicate done)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (!done() && std::chrono::steady_clock::now() < giveUp)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    return done();
}

/** Tells when a posted restore has run. */
struct RestoreWatcher : PluginAudioProcessor::Observer
{
    void stateRestored() override { restored = true; }
    bool restored = false;
};

/** A clip of one note placed on the track at the start tick. */
void addNoteClip (Core::Sequencer::Arrangement& main, Core::Sequencer::Track& track, int key, double start)
{
    const auto uid = main.createNoteSequenceClip ("Clip", false, quiet);
    main.getClip (uid)->getNoteSequence()->createNote ({(std::uint8_t) key, 110, 0.0, 1920.0}, quiet);
    track.attachClip (uid, start, 1920.0, quiet);
}

/** A standalone instance playing a C major chord on the rendered bank every second from the start,
    with a few hundred more clips after the rendered time so that a save takes a while. */
struct PlayingSession
{
    static constexpr int chordCount = 6;

    PlayingSession()
    {
        processor.prepareToPlay (sampleRate, blockSize);
        auto& main = *processor.getMainArrangement();

        const auto track = main.getTrack (main.createTrack ({false, "Chords"}, quiet));
        for (int bar = 0; bar < chordCount; ++bar)
            for (const int key : {48, 52, 55})
                addNoteClip (main, *track, key, bar * 1920.0);

        for (int t = 0; t < 8; ++t)
        {
            const auto later = main.getTrack (main.createTrack ({false, "Later"}, quiet));
            for (int c = 0; c < 32; ++c)
                addNoteClip (main, *later, 60 + c % 12, 96000.0 + c * 1920.0);
        }

        auto* engine = processor.getPlaybackEngineManager()->getEngineForTrack (track->getUid());
        engine->setInstrumentId (Core::Sampler::makeInternalInstrumentId (Testing::RenderedBank::bankId));
        engine->getParameterAttachment ("inst_reverb_id")->setValueAsCompleteGesture (0.0f);
        soundLoaded = pumpUntil ([engine] { return engine->getSampler()->getNumSounds() > 0; });

        processor.getTransport().setBpm (120.0f);
        processor.getTransport().start (0.0);
    }

    std::vector<float> renderBlock()
    {
        buffer.clear();
        midi.clear();
        processor.processBlock (buffer, midi);
        return {buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize};
    }

    const Testing::ScopedStandaloneFactory standalone;
    PluginAudioProcessor processor {Edition::midi()};
    bool soundLoaded = false;
    juce::AudioBuffer<float> buffer {2, blockSize};
    juce::MidiBuffer midi;
};

// A host saving on its own thread used to hold a lock the audio callback tries, and each block that
// met the save came out without its engines. The audio thread renders at a callback's pace, so that
// on a busy machine (or on one core) the save runs between its blocks and is cut off by them.
TEST (SavedSession, BlocksRenderTheSameSoundWhileAHostThreadSaves)
{
    ASSERT_TRUE (Testing::RenderedBank::installInto (DataFolders::getSoundsFolder()));
    // Five seconds of blocks, all within the repeated chord.
    constexpr int blockCount = 450;

    PlayingSession alone;
    ASSERT_TRUE (alone.soundLoaded);
    std::vector<std::vector<float>> expected;
    for (int i = 0; i < blockCount; ++i)
        expected.push_back (alone.renderBlock());

    PlayingSession saved;
    ASSERT_TRUE (saved.soundLoaded);
    std::vector<std::vector<float>> rendered;
    rendered.reserve (blockCount);
    std::atomic<bool> saving {false}, rendering {false}, audioDone {false};
    std::atomic<int> savesWhileRendering {0}, blocksDuringSaves {0};

    std::thread host (
        [&]
        {
            while (!audioDone)
            {
                juce::MemoryBlock blob;
                const bool renderingBefore = rendering;
                saving = true;
                saved.processor.getStateInformation (blob);
                saving = false;
                if (renderingBefore && rendering)
                    ++savesWhileRendering;
            }
        });
    std::thread audio (
        [&]
        {
            while (!saving)
                std::this_thread::yield();
            rendering = true;
            for (int i = 0; i < blockCount; ++i)
            {
                const bool duringSave = saving;
                rendered.push_back (saved.renderBlock());
                if (duringSave && saving)
                    ++blocksDuringSaves;
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
            rendering = false;
            audioDone = true;
        });

    EXPECT_TRUE (pumpUntil ([&] { return audioDone.load(); }));
    audio.join();
    // The host's last save needs the message thread.
    pumpUntil ([&] { return !saving.load(); });
    host.join();

    // Whole saves ran while the blocks rendered, not only waits for the message thread.
    EXPECT_GE (savesWhileRendering.load(), 2);
    EXPECT_GT (blocksDuringSaves.load(), 0);
    ASSERT_EQ (rendered.size(), expected.size());
    float loudest = 0.0f;
    for (size_t block = 0; block < expected.size(); ++block)
    {
        SCOPED_TRACE ("block " + std::to_string (block));
        for (int i = 0; i < blockSize; ++i)
        {
            loudest = std::max (loudest, std::abs (expected[block][(size_t) i]));
            ASSERT_FLOAT_EQ (rendered[block][(size_t) i], expected[block][(size_t) i]);
        }
    }
    EXPECT_GT (loudest, 0.01f);
}

// Every edit below adds one clip to each of two tracks; a save that read the project between the
// two halves of an edit would restore with the tracks apart.
TEST (SavedSession, AHostThreadSaveWhileTheEditorEditsRestoresToOneConsistentProject)
{
    constexpr int editCount = 60;
    PluginAudioProcessor processor (Edition::midi());
    auto& main = *processor.getMainArrangement();
    const auto firstUid = main.createTrack ({false, "First"}, quiet);
    const auto secondUid = main.createTrack ({false, "Second"}, quiet);

    std::vector<juce::MemoryBlock> blobs;
    std::atomic<bool> editsDone {false}, hostDone {false};
    std::thread host (
        [&]
        {
            while (!editsDone && blobs.size() < 30)
            {
                blobs.emplace_back();
                processor.getStateInformation (blobs.back());
            }
            hostDone = true;
        });

    for (int i = 0; i < editCount; ++i)
    {
        const Core::Sequencer::ActionContext edit;
        for (const auto uid : {firstUid, secondUid})
        {
            const auto clipUid = main.createNoteSequenceClip ("Clip", false, edit);
            main.getClip (clipUid)->getNoteSequence()->createNote ({(std::uint8_t) (48 + i % 24), 100, 0.0, 480.0},
                                                                   edit);
            main.getTrack (uid)->attachClip (clipUid, i * 480.0, 480.0, edit);
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    editsDone = true;
    EXPECT_TRUE (pumpUntil ([&] { return hostDone.load(); }));
    host.join();

    ASSERT_FALSE (blobs.empty());
    PluginAudioProcessor restored (Edition::midi());
    RestoreWatcher watcher;
    const Core::Sequencer::ScopedObserver<RestoreWatcher, PluginAudioProcessor> registration {watcher, restored};
    for (size_t index = 0; index < blobs.size(); ++index)
    {
        SCOPED_TRACE ("save " + std::to_string (index));
        watcher.restored = false;
        restored.setStateInformation (blobs[index].getData(), (int) blobs[index].getSize());
        ASSERT_TRUE (pumpUntil ([&] { return watcher.restored; }));

        auto* restoredMain = restored.getMainArrangement();
        ASSERT_NE (restoredMain, nullptr);
        const auto first = restoredMain->getTrack (firstUid), second = restoredMain->getTrack (secondUid);
        ASSERT_NE (first, nullptr);
        ASSERT_NE (second, nullptr);
        const auto clips = first->getClipUids();
        EXPECT_EQ (clips.size(), second->getClipUids().size());
        for (const auto clipUid : clips)
        {
            const auto clip = restoredMain->getClip (clipUid);
            ASSERT_NE (clip, nullptr);
            EXPECT_EQ (clip->getNoteSequence()->getSortedNotes().size(), 1u);
        }
    }
}

// A host that reads the parameters or saves right after a restore gets the restored session,
// whether it restores from the message thread or from a thread of its own.
TEST (SavedSession, ARestoreIsCompleteWhenItReturns)
{
    PluginAudioProcessor source (Edition::midi());
    auto& main = *source.getMainArrangement();
    addNoteClip (main, *main.getTrack (main.createTrack ({false, "Kept"}, quiet)), 60, 0.0);
    for (auto* parameter : source.getParameters())
        parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 1.0f : 0.0f);
    juce::MemoryBlock saved;
    source.getStateInformation (saved);

    std::vector<float> expected;
    for (auto* parameter : source.getParameters())
        expected.push_back (parameter->getValue());

    for (const bool fromHostThread : {false, true})
    {
        SCOPED_TRACE (fromHostThread ? "host thread" : "message thread");
        PluginAudioProcessor restored (Edition::midi());
        std::vector<float> values;
        juce::MemoryBlock again;
        const auto restoreThenRead = [&]
        {
            restored.setStateInformation (saved.getData(), (int) saved.getSize());
            for (auto* parameter : restored.getParameters())
                values.push_back (parameter->getValue());
            restored.getStateInformation (again);
        };

        if (fromHostThread)
        {
            std::atomic<bool> done {false};
            std::thread host (
                [&]
                {
                    restoreThenRead();
                    done = true;
                });
            EXPECT_TRUE (pumpUntil ([&] { return done.load(); }));
            host.join();
        }
        else
        {
            restoreThenRead();
        }

        EXPECT_EQ (values, expected);
        PluginAudioProcessor reopened (Edition::midi());
        reopened.setStateInformation (again.getData(), (int) again.getSize());
        auto* reopenedMain = reopened.getMainArrangement();
        ASSERT_NE (reopenedMain, nullptr);
        ASSERT_EQ (reopenedMain->getTracks().size(), main.getTracks().size());
    }
}

// A restore runs in one message of the message thread; a host save waits for it to end.
TEST (SavedSession, AHostThreadSaveWaitsForTheMessageThreadsCurrentMessage)
{
    PluginAudioProcessor processor (Edition::midi());
    std::atomic<bool> saved {false}, checked {false};
    juce::MemoryBlock blob;
    std::thread host;

    juce::MessageManager::callAsync (
        [&]
        {
            const juce::ScopedLock restoring (processor.getStateLock());
            host = std::thread (
                [&]
                {
                    processor.getStateInformation (blob);
                    saved = true;
                });
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
            EXPECT_FALSE (saved.load());
            checked = true;
        });

    EXPECT_TRUE (pumpUntil ([&] { return saved.load(); }));
    host.join();
    EXPECT_TRUE (checked.load());
    EXPECT_GT (blob.getSize(), PluginAudioProcessor::stateHeaderSize);
}

/** The value of a hidden parameter in a blob. */
float savedValue (const juce::MemoryBlock& blob, const char* id)
{
    constexpr auto header = PluginAudioProcessor::stateHeaderSize;
    const auto tree =
        juce::ValueTree::readFromData (static_cast<const char*> (blob.getData()) + header, blob.getSize() - header);
    return static_cast<float> (tree.getChildWithProperty ("param_name", id)["param_val"]);
}

// While the message thread waits for a lock the host thread holds, a save from that thread gives the
// whole session the message thread last kept, which follows an edit once it has been kept, and once
// the host restores, the restored session, until the restore has run on the message thread.
TEST (SavedSession, AHostThreadThatHoldsUpTheMessageThreadGetsTheKeptSessionThenTheRestoredOne)
{
    PluginAudioProcessor processor (Edition::midi());
    auto& parameters = processor.getParameterManager();
    juce::MemoryBlock restored;
    processor.getStateInformation (restored);
    restored = [&restored]
    {
        constexpr auto header = PluginAudioProcessor::stateHeaderSize;
        auto tree = juce::ValueTree::readFromData (static_cast<const char*> (restored.getData()) + header,
                                                   restored.getSize() - header);
        tree.getChildWithProperty ("param_name", "grid_size").setProperty ("param_val", -4.0f, nullptr);
        juce::MemoryOutputStream out;
        out.write (PluginAudioProcessor::stateHeader, header);
        tree.writeToStream (out);
        return out.getMemoryBlock();
    }();

    const auto writes = processor.getHostStateCalls().getKeptWrites();
    parameters.setValue ("grid_size", Core::Parameters::AttachmentValue (-2.0f), true);
    ASSERT_TRUE (pumpUntil ([&] { return processor.getHostStateCalls().getKeptWrites() > writes; }));

    std::mutex hostLock;
    std::atomic<bool> held {false};
    juce::MemoryBlock saved, savedAfterRestore;
    std::thread host (
        [&]
        {
            const std::lock_guard<std::mutex> lock (hostLock);
            held = true;
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
            processor.getStateInformation (saved);
            processor.setStateInformation (restored.getData(), (int) restored.getSize());
            processor.getStateInformation (savedAfterRestore);
        });
    while (!held)
        std::this_thread::yield();
    {
        // Within the host's bounds, as the host thread gives up on the message thread.
        const std::lock_guard<std::mutex> waiting (hostLock);
    }
    host.join();

    EXPECT_EQ (savedValue (saved, "grid_size"), -2.0f);
    EXPECT_EQ (savedAfterRestore, restored);
    EXPECT_TRUE (pumpUntil ([&] { return parameters.getValue ("grid_size") == -4.0f; }));
    juce::MemoryBlock again;
    processor.getStateInformation (again);
    EXPECT_EQ (savedValue (again, "grid_size"), -4.0f);
}

// A host that changes the global voicing from its own thread and saves at once saves the voicing as
// the change sets it: the change used to reach the voicing a message after the save, so the session
// held the new switch with the old voicing, and an instance reopening it with the switch already
// standing there kept the old voicing.
TEST (SavedSession, ASaveRightAfterAHostThreadChangeHoldsWhatTheChangeSets)
{
    PluginAudioProcessor processor (Edition::midi());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    std::vector<juce::AudioProcessorParameter*> changed;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->paramID == "global_voice_grouping_power" || ranged->paramID == "global_voice_grouping_type")
                changed.push_back (parameter);
    ASSERT_EQ (changed.size(), 2u);

    std::thread host (
        [&changed]
        {
            for (auto* parameter : changed)
                parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 1.0f : 0.0f);
        });
    host.join();
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    juce::MemoryBlock later;
    processor.getStateInformation (later);
    EXPECT_TRUE (saved == later) << "the change reached the models after the save";

    // An instance whose switches already stand where the session has them hears no change of them.
    PluginAudioProcessor reopened (Edition::midi());
    for (auto* parameter : reopened.getParameters())
        for (auto* source : changed)
            if (parameter->getParameterIndex() == source->getParameterIndex())
                parameter->setValueNotifyingHost (source->getValue());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    reopened.setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    const auto voicing = reopened.getProject()->getGlobalTransform<Core::Sequencer::Voicing::Transform>().lock();
    ASSERT_NE (voicing, nullptr);
    EXPECT_EQ (voicing->getProperties().get<bool> (Core::Sequencer::Transform::bypassKey, true),
               reopened.getParameterManager().getValue ("global_voice_grouping_power") < 0.5f);
}

} // namespace
} // namespace Quorel::Plugin
