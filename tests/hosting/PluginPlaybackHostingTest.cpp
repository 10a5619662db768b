#include "HostedPlugin.h"
#include "HostedState.h"

#include "playback/engine/PlaybackEngineManager.h"
#include "playback/sampler/InternalInstrumentId.h"
#include "processor/PluginAudioProcessor.h"
#include "processor/preferences/DataFolders.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "tests/playback/sampler/RenderedBank.h"
#include "tests/support/ToneAnalysis.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
// Not the project's own tempo, so a plug-in that ignores the host's shows it.
constexpr double bpm = 90.0;
// Each chord clip lasts two beats.
constexpr double chordSeconds = 2.0 * 60.0 / bpm;

using Quorel::Testing::Deliverable;

/** The host's transport: playing at 90 bpm in 4/4 from the sample position it is given. */
struct HostTransport : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature {4, 4});
        info.setIsPlaying (playing);
        info.setTimeInSamples (samples);
        info.setTimeInSeconds ((double) samples / sampleRate);
        info.setPpqPosition ((double) samples / sampleRate * bpm / 60.0);
        info.setPpqPositionOfLastBarStart (std::floor (*info.getPpqPosition() / 4.0) * 4.0);
        return info;
    }

    bool playing = false;
    juce::int64 samples = 0;
};

using ::Quorel::Testing::midiHz;

double powerAt (const std::vector<float>& signal, double fromSeconds, double toSeconds, double hz)
{
    return ::Quorel::Testing::powerAt (signal, sampleRate, fromSeconds, toSeconds, hz);
}

/** The state blob of a project built with the processor's own classes: two tracks of the main
    arrangement, the first with a C major chord on beats 1 and 2, the second with an F major chord on
    beats 3 and 4, every engine (the master track's too) playing the rendered bank dry. */
juce::MemoryBlock makeTwoTrackProject()
{
    using namespace Quorel;
    Plugin::PluginAudioProcessor processor (Plugin::Edition::midi());
    auto* main = processor.getMainArrangement();
    const auto quiet = Core::Sequencer::ActionContext::notifyOnly();
    const std::vector<std::vector<int>> chords {{48, 52, 55}, {53, 57, 60}};
    std::vector<unsigned int> trackUids {main->getMasterTrack()->getUid()};

    for (size_t i = 0; i < chords.size(); ++i)
    {
        auto track = main->getTrack (main->createTrack ({false, "Chords"}, quiet));
        const auto uid = main->createClip ({Core::Sequencer::Clip::noteSequenceContent, "chord"}, {false, true}, quiet);

        for (const int key : chords[i])
            main->getClip (uid)->getNoteSequence()->createNote ({(std::uint8_t) key, 110, 0, 1920},
                                                                {.undoable = false, .newTransaction = false});

        track->attachClip (uid, (double) i * 1920.0, 1920.0, quiet);
        trackUids.push_back (track->getUid());
    }

    for (const auto uid : trackUids)
    {
        auto* engine = processor.getPlaybackEngineManager()->getEngineForTrack (uid);
        if (engine == nullptr)
        {
            ADD_FAILURE() << "no engine for track " << uid;
            return {};
        }
        engine->setInstrumentId (Core::Sampler::makeInternalInstrumentId (Testing::RenderedBank::bankId));
        engine->getParameterAttachment ("inst_reverb_id")->setValueAsCompleteGesture (0.0f);
        engine->getParameterAttachment ("inst_release_id")->setValueAsCompleteGesture (10.0f);
    }

    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

class PluginPlaybackHostingTest : public ::testing::TestWithParam<Deliverable>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        return Quorel::Testing::loadDeliverable (formats, GetParam(), sampleRate, blockSize);
    }

    /** One block of the host: the plug-in renders, the host's transport moves on while it plays. */
    float renderBlock (juce::AudioPluginInstance& plugin, juce::MidiBuffer& midi)
    {
        buffer.clear();
        plugin.processBlock (buffer, midi);
        midi.clear();
        if (transport.playing)
            transport.samples += blockSize;
        return buffer.getMagnitude (0, 0, blockSize);
    }

    juce::AudioPluginFormatManager formats;
    HostTransport transport;
    juce::AudioBuffer<float> buffer {2, blockSize};
};

// A project made in-process and handed to the built plug-in through its saved state plays in time
// with the host's transport and tempo: the first track's C sounds for the first two beats, the
// second track's F for the next two, and both have stopped soon after.
TEST_P (PluginPlaybackHostingTest, TracksOfChordClipsSoundWithTheHostTransport)
{
    ASSERT_TRUE (Quorel::Testing::RenderedBank::installInto (Quorel::DataFolders::getSoundsFolder()));

    const auto project = makeTwoTrackProject();
    ASSERT_GT (project.getSize(), 16u);

    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->setPlayHead (&transport);
    plugin->prepareToPlay (sampleRate, blockSize);
    juce::MidiBuffer midi;
    renderBlock (*plugin, midi);

    juce::MemoryBlock hostState;
    plugin->getStateInformation (hostState);
    const auto changed = Quorel::Testing::HostedState::replace (GetParam().isVst3, hostState, project);
    ASSERT_GT (changed.getSize(), project.getSize());
    plugin->setStateInformation (changed.getData(), static_cast<int> (changed.getSize()));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    // The samplers load their bank in the background: a key played into the master track sounds
    // once they are ready.
    bool sounding = false;
    for (int attempt = 0; attempt < 500 && !sounding; ++attempt)
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, 67, 0.8f), 0);
        for (int i = 0; i < 8; ++i)
            sounding = renderBlock (*plugin, midi) > 1.0e-3f || sounding;
        midi.addEvent (juce::MidiMessage::noteOff (1, 67), 0);
        renderBlock (*plugin, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    ASSERT_TRUE (sounding) << "the sampler never loaded its bank";
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    for (int i = 0; i < 100; ++i)
        renderBlock (*plugin, midi);

    transport.playing = true;
    std::vector<float> left;
    while (left.size() < (size_t) (2.5 * chordSeconds * sampleRate))
    {
        renderBlock (*plugin, midi);
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }
    plugin->releaseResources();

    const double c3 = midiHz (48), f3 = midiHz (53);
    // The windows lie in the second half of each chord, where a plug-in playing at its own tempo
    // would already have moved on.
    const double span = chordSeconds;
    EXPECT_GT (powerAt (left, 0.5 * span, 0.95 * span, c3), 10.0 * powerAt (left, 0.5 * span, 0.95 * span, f3));
    EXPECT_GT (powerAt (left, 1.5 * span, 1.95 * span, f3), 10.0 * powerAt (left, 1.5 * span, 1.95 * span, c3));
    EXPECT_LT (powerAt (left, 2.1 * span, 2.5 * span, c3) + powerAt (left, 2.1 * span, 2.5 * span, f3),
               0.01 * powerAt (left, 1.5 * span, 1.95 * span, f3));
}

INSTANTIATE_TEST_SUITE_P (Deliverables, PluginPlaybackHostingTest,
                          ::testing::Values (Deliverable {"MidiVst3", QUOREL_MIDI_VST3, true, false},
                                             Deliverable {"MidiVst2", QUOREL_MIDI_VST2, false, false},
                                             Deliverable {"AudioVst3", QUOREL_AUDIO_VST3, true, true}),
                          [] (const auto& testInfo) { return std::string (testInfo.param.label); });

} // namespace
