#include "HostedPlugin.h"
#include "HostedState.h"
#include "SavedSessions.h"

#include "playback/engine/PlaybackEngineManager.h"
#include "playback/sampler/InternalInstrumentId.h"
#include "processor/PluginAudioProcessor.h"
#include "processor/preferences/DataFolders.h"
#include "tests/playback/sampler/RenderedBank.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace
{

using Quorel::Testing::Deliverable;
using Quorel::Testing::HostedState;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int chordBlocks = 12;

const std::vector<int> cMajor {60, 64, 67}, aMinor {57, 60, 64}, fMajor {53, 57, 60};

/** A session of the edition whose master track plays the rendered bank dry with a short release, with
    detection recording on: what is played into the plug-in sounds and is detected. */
juce::MemoryBlock playingSession (const Deliverable& d)
{
    using namespace Quorel;
    Plugin::PluginAudioProcessor processor (d.passesAudio ? Plugin::Edition::audio() : Plugin::Edition::midi());
    const auto master = processor.getMainArrangement()->getMasterTrack()->getUid();
    auto* engine = processor.getPlaybackEngineManager()->getEngineForTrack (master);
    if (engine == nullptr)
    {
        ADD_FAILURE() << "no engine for the master track";
        return {};
    }
    engine->setInstrumentId (Core::Sampler::makeInternalInstrumentId (Testing::RenderedBank::bankId));
    engine->getParameterAttachment ("inst_reverb_id")->setValueAsCompleteGesture (0.0f);
    engine->getParameterAttachment ("inst_release_id")->setValueAsCompleteGesture (10.0f);

    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    auto state = HostedState::tree (blob);
    state.getChildWithProperty ("param_name", "detect_rec").setProperty ("param_val", 1.0f, nullptr);
    return HostedState::blob (state);
}

/** The names of the chords detected so far, read from the session the plug-in saves. */
std::vector<std::string> detectedChords (juce::AudioPluginInstance& plugin, bool isVst3)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    const Quorel::Testing::ReadProject read (HostedState::tree (HostedState::extract (isVst3, hostState)));
    std::vector<std::string> names;
    if (const auto analyse = read.project.findArrangementByIdentifier ("analyse"))
        for (const auto uid : analyse->getMasterTrack()->getClipUids())
            names.push_back (analyse->getClip (uid)->getNoteSequence()->getChordName (false));
    return names;
}

/** What one block of the host sent and got back. */
struct Block
{
    std::vector<float> input, output;
    std::map<int, int> noteOns, noteOffs;
    bool allNotesOff = false;
};

/** How the host bypasses: through the bypass parameter the format exposes, or by calling
    processBlockBypassed, as a host's own bypass of its plug-in does (it sets that parameter too). */
enum class Route
{
    parameter,
    processBlockBypassed
};

class HostedBypassTest : public ::testing::TestWithParam<std::tuple<Deliverable, Route>>
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE (Quorel::Testing::RenderedBank::installInto (Quorel::DataFolders::getSoundsFolder()));
    }

    void SetUp() override
    {
        plugin = Quorel::Testing::loadDeliverable (formats, deliverable(), sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (sampleRate, blockSize);
        render ({}, {}, 1);

        const auto session = playingSession (deliverable());
        juce::MemoryBlock hostState;
        plugin->getStateInformation (hostState);
        const auto changed = HostedState::replace (deliverable().isVst3, hostState, session);
        plugin->setStateInformation (changed.getData(), (int) changed.getSize());

        // The sampler loads its bank in the background: a key played into the master track sounds once
        // it is ready.
        bool sounding = false;
        for (int attempt = 0; attempt < 500 && !sounding; ++attempt)
        {
            sounding = loudest (render ({79}, {}, 4)) > 1.0e-3f;
            render ({}, {79}, 1);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
        ASSERT_TRUE (sounding) << "the sampler never loaded its bank";
        // The keys played until then make clips of their own; the test counts what follows them.
        render ({}, {}, 40);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        baseline = detectedChords (*plugin, deliverable().isVst3).size();
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    static const Deliverable& deliverable() { return std::get<0> (GetParam()); }

    void setBypass (bool on)
    {
        auto* bypass = plugin->getBypassParameter();
        ASSERT_NE (bypass, nullptr);
        if (std::get<1> (GetParam()) == Route::processBlockBypassed)
            hostBypasses = on;
        else
            bypass->setValueNotifyingHost (on ? 1.0f : 0.0f);
    }

    /** Renders `count` blocks: the keys in `on` start and those in `off` end at the first, and the input
        carries a sine that runs on from block to block. */
    std::vector<Block> render (const std::vector<int>& on, const std::vector<int>& off, int count)
    {
        std::vector<Block> blocks;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int i = 0; i < count; ++i)
        {
            Block block;
            for (int s = 0; s < blockSize; ++s, ++inputSample)
                block.input.push_back (0.25f * (float) std::sin ((double) inputSample * 0.05));
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, block.input.data(), blockSize);
            midi.clear();
            if (i == 0)
            {
                for (const int key : off)
                    midi.addEvent (juce::MidiMessage::noteOff (1, key), 0);
                for (const int key : on)
                    midi.addEvent (juce::MidiMessage::noteOn (1, key, 0.8f), 0);
            }

            if (hostBypasses)
                plugin->processBlockBypassed (buffer, midi);
            else
                plugin->processBlock (buffer, midi);

            block.output.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
            for (const auto metadata : midi)
            {
                const auto message = metadata.getMessage();
                if (message.isNoteOn())
                    ++block.noteOns[message.getNoteNumber()];
                else if (message.isNoteOff())
                    ++block.noteOffs[message.getNoteNumber()];
                else if (message.isAllNotesOff() || message.isAllSoundOff())
                    block.allNotesOff = true;
            }
            blocks.push_back (std::move (block));
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }
        return blocks;
    }

    /** Holds a chord for a while, then lets it go. */
    std::vector<Block> playChord (const std::vector<int>& keys)
    {
        auto blocks = render (keys, {}, chordBlocks);
        const auto released = render ({}, keys, chordBlocks);
        blocks.insert (blocks.end(), released.begin(), released.end());
        return blocks;
    }

    static float loudest (const std::vector<Block>& blocks)
    {
        float peak = 0.0f;
        for (const auto& block : blocks)
            for (const auto sample : block.output)
                peak = std::max (peak, std::abs (sample));
        return peak;
    }

    /** The chords detected since the set-up. */
    std::vector<std::string> newChords()
    {
        auto names = detectedChords (*plugin, deliverable().isVst3);
        names.erase (names.begin(), names.begin() + (std::ptrdiff_t) std::min (baseline, names.size()));
        return names;
    }

    /** Waits, bounded, until the plug-in has detected `count` new chords; the analyser closes a chord on a
        timer of its own. */
    std::vector<std::string> waitForChords (size_t count)
    {
        for (int attempt = 0; attempt < 100 && newChords().size() < count; ++attempt)
        {
            render ({}, {}, 2);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
        return newChords();
    }

    juce::AudioPluginFormatManager formats;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::int64 inputSample = 0;
    size_t baseline = 0;
    bool hostBypasses = false;
};

// Bypassed, the plug-in lets the chord it sounds go (its note-offs leave through the MIDI output); then
// the instrument is silent, or the audio edition hands its input on unchanged, and a chord played
// meanwhile is neither heard nor detected. Back from the bypass, the next chord sounds and is detected
// by itself, not joined to the keys held when the bypass began.
TEST_P (HostedBypassTest, BypassReleasesSilencesAndPausesDetectionThenResumes)
{
    const auto& d = deliverable();

    const auto before = playChord (cMajor);
    ASSERT_GT (loudest (before), 1.0e-3f);
    ASSERT_EQ (waitForChords (1), (std::vector<std::string> {"C maj"}));

    // The next chord is still sounding when the host bypasses.
    const auto held = render (cMajor, {}, chordBlocks);
    ASSERT_GT (loudest (held), 1.0e-3f);
    for (const int key : cMajor)
        ASSERT_EQ (held.front().noteOns.count (key), 1u) << "the MIDI output lacks the note-on of " << key;

    setBypass (true);
    auto bypassed = render ({}, {}, 1);
    for (const int key : cMajor)
        EXPECT_TRUE (bypassed.front().noteOffs.count (key) == 1 || bypassed.front().allNotesOff)
            << "no note-off for " << key;

    // The host lets the held chord go while bypassed, and another one is played.
    for (const auto& block : render ({}, cMajor, 4))
        bypassed.push_back (block);
    for (const auto& block : playChord (aMinor))
        bypassed.push_back (block);

    for (size_t b = 0; b < bypassed.size(); ++b)
    {
        SCOPED_TRACE ("bypassed block " + std::to_string (b));
        if (d.passesAudio)
            ASSERT_EQ (bypassed[b].output, bypassed[b].input);
        else
            ASSERT_EQ (loudest ({bypassed[b]}), 0.0f);
        if (b > 0)
        {
            EXPECT_TRUE (bypassed[b].noteOns.empty() && bypassed[b].noteOffs.empty());
        }
    }
    // A chord the analyser had heard would be closed on its timer by now.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ (newChords(), (std::vector<std::string> {"C maj", "C maj"}));

    setBypass (false);
    const auto after = playChord (fMajor);
    EXPECT_GT (loudest (after), 1.0e-3f);
    std::set<int> started;
    for (const auto& block : after)
        for (const auto& [key, count] : block.noteOns)
            started.insert (key);
    EXPECT_EQ (started, std::set<int> (fMajor.begin(), fMajor.end()));
    EXPECT_EQ (waitForChords (3), (std::vector<std::string> {"C maj", "C maj", "F maj"}));
}

INSTANTIATE_TEST_SUITE_P (
    Deliverables, HostedBypassTest,
    ::testing::Combine (::testing::Values (Deliverable {"MidiVst3", QUOREL_MIDI_VST3, true, false},
                                           Deliverable {"MidiVst2", QUOREL_MIDI_VST2, false, false},
                                           Deliverable {"AudioVst3", QUOREL_AUDIO_VST3, true, true}),
                        ::testing::Values (Route::parameter, Route::processBlockBypassed)),
    [] (const auto& testInfo)
    {
        return std::string (std::get<0> (testInfo.param).label)
               + (std::get<1> (testInfo.param) == Route::parameter ? "_Parameter" : "_HostBypass");
    });

} // namespace
