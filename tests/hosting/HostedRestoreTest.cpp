#include "HostedPlugin.h"
#include "HostedState.h"
#include "SavedSessions.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

using Quorel::Testing::Deliverable;
using Quorel::Testing::HostedState;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int sessionCount = 20;

/** A saved session and the values of the host parameters it holds. */
struct Session
{
    juce::MemoryBlock state;
    std::vector<float> values;
};

/** The plug-in's own parameters: the VST3 wrapper adds one parameter a MIDI controller and channel, which
    stand for incoming controller messages and are no part of a session. */
std::vector<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& plugin)
{
    std::vector<juce::AudioProcessorParameter*> own;
    for (auto* parameter : plugin.getParameters())
        if (!parameter->getName (64).startsWith ("MIDI CC "))
            own.push_back (parameter);
    return own;
}

std::vector<float> valuesOf (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    for (auto* parameter : ownParameters (plugin))
        values.push_back (parameter->getValue());
    return values;
}

/** The normalised value the host gives parameter `index` in session `session`: every step of a stepped
    parameter comes up across the sessions, and neighbouring sessions differ. The VST2 interface tells a
    host no steps, so there it sets the ends of the range alone: a value between two steps would stay as
    the host set it in the instance that set it, while the session holds the step. */
float hostValueFor (const juce::AudioProcessorParameter& parameter, int index, int session)
{
    const int steps = parameter.getNumSteps();
    if (steps == juce::AudioProcessor::getDefaultNumParameterSteps())
        return (float) ((session + index) % 2);
    if (steps >= 2 && steps <= 64)
        return (float) ((session + index) % steps) / (float) (steps - 1);
    return (float) ((session * 37 + index * 11) % 101) / 100.0f;
}

void setHidden (juce::ValueTree& state, const char* id, float value)
{
    auto child = state.getChildWithProperty ("param_name", id);
    ASSERT_TRUE (child.isValid()) << id;
    child.setProperty ("param_val", value, nullptr);
}

/** Session `session`'s tracks, clips and chord set, written into the state's project: tracks of the
    main arrangement with a clip of notes each, and chord clips on the chord set's master track. */
void addProjectContent (juce::ValueTree& state, int session)
{
    using namespace Quorel::Core::Sequencer;
    constexpr ActionContext quiet {.undoable = false, .newTransaction = false};
    Quorel::Testing::ReadProject read (state);

    const auto main = read.project.findArrangementByIdentifier ("arrange");
    ASSERT_NE (main, nullptr);
    for (int t = 0; t < 1 + session % 3; ++t)
    {
        const auto track = main->getTrack (main->createTrack ({false, "Track " + std::to_string (t)}, quiet));
        const auto clip =
            main->getClip (main->createNoteSequenceClip ("Part " + std::to_string (session), false, quiet));
        const int notes = 1 + (session + t) % 4;
        for (int n = 0; n < notes; ++n)
            clip->getNoteSequence()->createNote ({(std::uint8_t) (48 + (session * 5 + t * 7 + n * 3) % 24),
                                                  (std::uint8_t) (60 + session), n * 480.0, 480.0},
                                                 quiet);
        track->attachClip (clip->getUid(), t * 1920.0, 1920.0, quiet);
    }

    const auto chordSet = read.project.findArrangementByIdentifier ("chord_set");
    ASSERT_NE (chordSet, nullptr);
    for (int c = 0; c < session % 4; ++c)
    {
        const auto clip = chordSet->getClip (chordSet->createNoteSequenceClip ("Chord", true, quiet));
        const int root = 48 + (session + c * 5) % 12;
        for (const int interval : {0, 4 + (c % 2 == 0 ? 0 : -1), 7})
            clip->getNoteSequence()->createNote ({(std::uint8_t) (root + interval), 100, 0.0, 1920.0}, quiet);
        chordSet->getMasterTrack()->attachClip (clip->getUid(), c * 1920.0, 1920.0, quiet);
    }

    state.getChildWithName ("Sequencer").setProperty ("Project", read.toText(), nullptr);
}

class HostedRestoreTest : public ::testing::TestWithParam<Deliverable>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        auto plugin = Quorel::Testing::loadDeliverable (formats, GetParam(), sampleRate, blockSize);
        if (plugin != nullptr)
            plugin->prepareToPlay (sampleRate, blockSize);
        return plugin;
    }

    static void runBlocks (juce::AudioPluginInstance& plugin, int count)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int i = 0; i < count; ++i)
        {
            buffer.clear();
            plugin.processBlock (buffer, midi);
            midi.clear();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }
    }

    /** Saves until two saves in a row agree, so that what the edits and restores set going has settled. */
    static juce::MemoryBlock settledState (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock previous, current;
        plugin.getStateInformation (previous);
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            runBlocks (plugin, 2);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            current.reset();
            plugin.getStateInformation (current);
            if (current == previous)
                return current;
            previous = current;
        }
        ADD_FAILURE() << "the saved state never settled";
        return current;
    }

    /** The sessions a user builds in one instance: each changes the host parameters through the host,
        hidden values, the tracks and clips of the main arrangement and the chord set. */
    std::vector<Session> makeSessions()
    {
        const bool isVst3 = GetParam().isVst3;
        auto author = load();
        if (author == nullptr)
            return {};
        runBlocks (*author, 2);
        const auto blank = settledState (*author);

        std::vector<Session> sessions;
        for (int session = 0; session < sessionCount; ++session)
        {
            auto state = HostedState::tree (HostedState::extract (isVst3, blank));
            EXPECT_TRUE (state.isValid());
            setHidden (state, "chord_set_semis", (float) (session - 10));
            setHidden (state, "grid_size", (float) -(session % 5));
            setHidden (state, "main_tabs", (float) (session % 3));
            setHidden (state, "arrange_main_zoom", 1.0f + 0.25f * (float) session);
            addProjectContent (state, session);
            const auto edited = HostedState::replace (isVst3, blank, HostedState::blob (state));
            author->setStateInformation (edited.getData(), (int) edited.getSize());
            settledState (*author);

            const auto parameters = ownParameters (*author);
            for (size_t index = 0; index < parameters.size(); ++index)
                parameters[index]->setValueNotifyingHost (hostValueFor (*parameters[index], (int) index, session));

            sessions.push_back ({settledState (*author), valuesOf (*author)});
        }
        return sessions;
    }

    /** Where the session a restore was given and the one saved right after it first differ, the project
        aside, which is compared model by model (the rows a restore rebuilds get new uids). */
    std::string differenceBetween (const juce::MemoryBlock& restored, const juce::MemoryBlock& saved) const
    {
        const bool isVst3 = GetParam().isVst3;
        const auto expected = HostedState::tree (HostedState::extract (isVst3, restored));
        const auto actual = HostedState::tree (HostedState::extract (isVst3, saved));
        if (!actual.isValid())
            return "the saved state is unreadable";
        auto expectedRest = expected.createCopy(), actualRest = actual.createCopy();
        for (auto* tree : {&expectedRest, &actualRest})
            tree->getChildWithName ("Sequencer").removeProperty ("Project", nullptr);
        Quorel::Testing::expectSameProjects (Quorel::Testing::ReadProject (expected),
                                             Quorel::Testing::ReadProject (actual));
        return Quorel::Testing::firstDifference (expectedRest, actualRest);
    }

    juce::AudioPluginFormatManager formats;
};

// A host that reads the parameters or saves right after loading a session meets that session, whichever
// thread it calls from: every session is restored over the one before it, so a restore that lags behind
// shows the previous session's values.
TEST_P (HostedRestoreTest, EverySessionIsWholeWhenTheRestoreReturns)
{
    const auto sessions = makeSessions();
    ASSERT_EQ (sessions.size(), (size_t) sessionCount);
    for (int session = 1; session < sessionCount; ++session)
        ASSERT_FALSE (sessions[(size_t) session].values == sessions[(size_t) session - 1].values)
            << "sessions " << session - 1 << " and " << session << " hold the same host values";

    auto host = load();
    ASSERT_NE (host, nullptr);
    // "host_bypass" and the eleven global parameters.
    ASSERT_EQ (ownParameters (*host).size(), 12u);
    runBlocks (*host, 2);

    for (int session = 0; session < sessionCount; ++session)
    {
        const bool fromHostThread = session % 2 == 1;
        SCOPED_TRACE ("session " + std::to_string (session) + (fromHostThread ? " from a host thread" : ""));
        const auto& restored = sessions[(size_t) session].state;

        std::vector<float> values;
        juce::MemoryBlock saved;
        const auto restoreReadSave = [&]
        {
            host->setStateInformation (restored.getData(), (int) restored.getSize());
            values = valuesOf (*host);
            host->getStateInformation (saved);
        };
        if (fromHostThread)
            ASSERT_TRUE (Quorel::Testing::runOnHostThread (restoreReadSave)) << "the restore did not return";
        else
            restoreReadSave();

        const auto& expected = sessions[(size_t) session].values;
        ASSERT_EQ (values.size(), expected.size());
        // The VST3 interface carries normalised values as doubles: a float may come back a rounding away.
        for (size_t index = 0; index < values.size(); ++index)
            EXPECT_NEAR (values[index], expected[index], 1.0e-6f) << ownParameters (*host)[index]->getName (64);
        EXPECT_EQ (differenceBetween (restored, saved), "");
        runBlocks (*host, 1);
    }
}

// A session reopened in a fresh instance keeps each setting, those that follow each other included: a
// detection source and its recording (a recording of audio used to be stopped by the restore), the live
// engine's switches, the keys' mode and the keys lock. The reopened instance saves what it was given, and
// saves it again the same.
TEST_P (HostedRestoreTest, EverySettingComesBackInAFreshInstanceAndSavesTheSameTwice)
{
    const bool isVst3 = GetParam().isVst3;
    juce::MemoryBlock blank;
    {
        auto author = load();
        ASSERT_NE (author, nullptr);
        runBlocks (*author, 2);
        blank = settledState (*author);
    }

    using Settings = std::vector<std::pair<const char*, float>>;
    const struct
    {
        const char* name;
        Settings settings;
    } rows[] = {
        {"detect MIDI, recording", {{"rec_modes", 0.0f}, {"detect_rec", 1.0f}}},
        {"detect audio, recording", {{"rec_modes", 1.0f}, {"detect_rec", 1.0f}}},
        {"detect audio, not recording", {{"rec_modes", 1.0f}, {"detect_rec", 0.0f}}},
        {"detect audio, recording and capturing", {{"rec_modes", 1.0f}, {"detect_rec", 1.0f}, {"capture_midi", 1.0f}}},
        {"live engine quantised, retriggered and latched",
         {{"midiInput_play_quantize", 1.0f},
          {"midiInput_play_quantize_to", 1.0f},
          {"midiInput_retrigger", 0.0f},
          {"midiInput_latch", 1.0f},
          {"midiInput_chordsOnly", 1.0f}}},
        {"live engine latched, not synced to the host",
         {{"midiInput_latch", 1.0f}, {"globalPlayback_syncToDaw", 0.0f}}},
        {"keys lock on chord notes with the chords muted",
         {{"global_keys_lock_power", 1.0f}, {"global_keys_lock_type", 3.0f}, {"keys_lock_chord_mute", 1.0f}}},
        {"black keys bound, transposed", {{"bind_mode", 1.0f}, {"bind_octave", 4.0f}, {"bind_semi_transpose", -5.0f}}},
        {"true scale keys on the fretboard", {{"bind_mode", 3.0f}, {"key_fret_mode", 2.0f}}},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto given = HostedState::tree (HostedState::extract (isVst3, blank));
        ASSERT_TRUE (given.isValid());
        for (const auto& [id, value] : row.settings)
        {
            auto child = given.getChildWithProperty ("param_name", id);
            if (!child.isValid())
                child = given.getChildWithProperty ("id", id);
            ASSERT_TRUE (child.isValid()) << id;
            child.setProperty (child.hasType ("PARAM") ? "value" : "param_val", value, nullptr);
        }
        const auto hostState = HostedState::replace (isVst3, blank, HostedState::blob (given));

        auto reopened = load();
        ASSERT_NE (reopened, nullptr);
        runBlocks (*reopened, 2);
        reopened->setStateInformation (hostState.getData(), (int) hostState.getSize());
        const auto saved = settledState (*reopened);
        runBlocks (*reopened, 2);
        juce::MemoryBlock savedAgain;
        reopened->getStateInformation (savedAgain);

        const auto savedTree = HostedState::tree (HostedState::extract (isVst3, saved));
        for (const auto& [id, value] : row.settings)
        {
            auto child = savedTree.getChildWithProperty ("param_name", id);
            if (!child.isValid())
                child = savedTree.getChildWithProperty ("id", id);
            EXPECT_FLOAT_EQ (static_cast<float> (child[child.hasType ("PARAM") ? "value" : "param_val"]), value) << id;
        }
        EXPECT_EQ (
            Quorel::Testing::firstDifference (savedTree, HostedState::tree (HostedState::extract (isVst3, savedAgain))),
            "");
    }
}

INSTANTIATE_TEST_SUITE_P (Deliverables, HostedRestoreTest,
                          ::testing::Values (Deliverable {"MidiVst3", QUOREL_MIDI_VST3, true, false},
                                             Deliverable {"MidiVst2", QUOREL_MIDI_VST2, false, false},
                                             Deliverable {"AudioVst3", QUOREL_AUDIO_VST3, true, true}),
                          [] (const auto& testInfo) { return std::string (testInfo.param.label); });

} // namespace
