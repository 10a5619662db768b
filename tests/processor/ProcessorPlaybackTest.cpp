/*
 * Checks playback through the whole processor: chord clips are rendered by processBlock and judged
 * by the power at each chord's root, and an engine's volume is carried to a second processor in
 * saved state. Both tests reach an engine through the playback engine manager by the uid of its
 * track. The audio test must have each engine's sounds loaded before the transport starts, because
 * the notes are timed from that moment.
 */
#include "playback/engine/PlaybackEngineManager.h"
#include "playback/sampler/SoundManager.h"
#include "processor/PluginAudioProcessor.h"

#include "playback/sampler/InternalInstrumentId.h"
#include "processor/preferences/DataFolders.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/notes/NoteSequence.h"
#include "tests/playback/sampler/RenderedBank.h"
#include "tests/support/ScopedStandaloneFactory.h"
#include "tests/support/ToneAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Quorel::Plugin
{
namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

using ScopedStandaloneFactory = ::Quorel::Testing::ScopedStandaloneFactory;

using ::Quorel::Testing::midiHz;

double powerAt (const std::vector<float>& signal, double fromSeconds, double toSeconds, double hz)
{
    return ::Quorel::Testing::powerAt (signal, sampleRate, fromSeconds, toSeconds, hz);
}

// Two tracks of chord clips on the main arrangement play through the processor's audio callback:
// the C major chord's root sounds in the first half bar, the F major chord's root in the second,
// and both have stopped soon after.
TEST (ProcessorPlaybackTest, TracksOfChordClipsSoundTheirChordsAtTheirTimes)
{
    ASSERT_TRUE (Testing::RenderedBank::installInto (DataFolders::getSoundsFolder()));

    // Must be in scope when the processor is constructed, which makes it the standalone
    // application's. Declared first, it also outlives the processor.
    const ScopedStandaloneFactory standalone;
    PluginAudioProcessor processor (Edition::midi());
    processor.prepareToPlay (sampleRate, blockSize);
    auto* main = processor.getMainArrangement();
    ASSERT_NE (main, nullptr);
    const auto quiet = Core::Sequencer::ActionContext::notifyOnly();

    // C, E, G and then F, A, C. The second chord's C is key 60, an octave above the root measured
    // at key 48, so its fundamental does not count as the first chord's root.
    const std::vector<std::vector<int>> chords {{48, 52, 55}, {53, 57, 60}};

    for (size_t i = 0; i < chords.size(); ++i)
    {
        auto track = main->getTrack (main->createTrack ({false, "Chords"}, quiet));
        const auto uid = main->createClip ({Core::Sequencer::Clip::noteSequenceContent, "chord"}, {false, true}, quiet);

        for (const int key : chords[i])
            main->getClip (uid)->getNoteSequence()->createNote ({(std::uint8_t) key, 110, 0, 1920},
                                                                {.undoable = false, .newTransaction = false});

        // At 120 bpm 1920 ticks are two beats, or one second: the first clip fills 0 to 1 s, the
        // second 1 to 2 s.
        track->attachClip (uid, (double) i * 1920.0, 1920.0, quiet);

        auto engines = processor.getPlaybackEngineManager();
        ASSERT_NE (engines, nullptr);
        auto* engine = engines->getEngineForTrack (track->getUid());
        ASSERT_NE (engine, nullptr);
        engine->setInstrumentId (Core::Sampler::makeInternalInstrumentId (Testing::RenderedBank::bankId));
        // Reverb and release affect how long sound lingers after a note, and the last check needs
        // near silence from 2.2 s on.
        engine->getParameterAttachment ("inst_reverb_id")->setValueAsCompleteGesture (0.0f);
        engine->getParameterAttachment ("inst_release_id")->setValueAsCompleteGesture (10.0f);

        // Waits at most 2000 times 10 ms, or 20 s, and leaves as soon as a sound is there. No
        // messages are dispatched meanwhile, so loading has to progress on another thread.
        for (int wait = 0; wait < 2000 && engine->getSampler()->getNumSounds() == 0; ++wait)
            juce::Thread::sleep (10);

        ASSERT_GT (engine->getSampler()->getNumSounds(), 0);
    }

    processor.getTransport().setBpm (120.0f);
    processor.getTransport().start (0.0);
    std::vector<float> left;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    // Whole blocks are rendered until 144000 samples are reached: 282 blocks give 144384, enough
    // for the window that ends at 3.0 s.
    while (left.size() < (size_t) (3.0 * sampleRate))
    {
        buffer.clear();
        midi.clear();
        processor.processBlock (buffer, midi);

        for (int i = 0; i < blockSize; ++i)
            left.push_back (buffer.getSample (0, i));
    }

    const double c3 = midiHz (48), f3 = midiHz (53);
    // The windows start 0.1 s after a chord begins and end 0.05 s before it is due to stop, which
    // keeps the changeover out of the measurement.
    EXPECT_GT (powerAt (left, 0.1, 0.95, c3), 10.0 * powerAt (left, 0.1, 0.95, f3));
    EXPECT_GT (powerAt (left, 1.1, 1.95, f3), 10.0 * powerAt (left, 1.1, 1.95, c3));
    EXPECT_LT (powerAt (left, 2.2, 3.0, c3) + powerAt (left, 2.2, 3.0, f3), 0.01 * powerAt (left, 1.1, 1.95, f3));
}

// The engines' settings travel in the saved state and come back in a fresh instance.
TEST (ProcessorPlaybackTest, EngineSettingsAreSavedAndRestored)
{
    PluginAudioProcessor first (Edition::midi());
    auto* main = first.getMainArrangement();
    const auto trackUid = main->createTrack ({false, "Keys"}, Core::Sequencer::ActionContext::notifyOnly());
    first.getPlaybackEngineManager()
        ->getEngineForTrack (trackUid)
        ->getParameterAttachment ("inst_vol_id")
        ->setValueAsCompleteGesture (-7.5f);

    juce::MemoryBlock blob;
    first.getStateInformation (blob);

    PluginAudioProcessor second (Edition::midi());
    second.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    // Gives work that the restore posted to the message thread a chance to run before the engines
    // are read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    const auto engines = second.getPlaybackEngineManager();
    ASSERT_NE (engines, nullptr);
    // The lookup uses the first processor's uid, so it succeeds only if the track keeps its uid
    // through the restore.
    const auto* engine = engines->getEngineForTrack (trackUid);
    ASSERT_NE (engine, nullptr);
    EXPECT_FLOAT_EQ (engine->getState().volume.load(), -7.5f);
    // Equal counts show that the restore neither lost an engine nor left an extra one behind.
    EXPECT_EQ (engines->getNumEngines(), first.getPlaybackEngineManager()->getNumEngines());
}

} // namespace
} // namespace Quorel::Plugin
