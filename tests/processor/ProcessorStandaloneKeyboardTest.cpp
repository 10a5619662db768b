#include "playback/sampler/SoundManager.h"
#include "processor/PluginAudioProcessor.h"

#include "playback/engine/PlaybackEngineManager.h"
#include "playback/sampler/InternalInstrumentId.h"
#include "processor/preferences/DataFolders.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Track.h"
#include "tests/playback/sampler/RenderedBank.h"
#include "tests/support/ScopedStandaloneFactory.h"

#include <gtest/gtest.h>

namespace Quorel::Plugin
{
namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

using ScopedStandaloneFactory = ::Quorel::Testing::ScopedStandaloneFactory;

// In the standalone application the on-screen keyboard and the MIDI input both sound through the
// sampler of the master track's engine, or only through the armed track's engine once one is armed.
// The master track's engine is panned hard left and the other track's hard right, so each side of
// the output tells which engine played.
TEST (ProcessorStandaloneKeyboardTest, KeyboardAndMidiInputSoundThroughTheMasterOrTheArmedTrack)
{
    ASSERT_TRUE (Testing::RenderedBank::installInto (DataFolders::getSoundsFolder()));

    std::unique_ptr<PluginAudioProcessor> processor;
    {
        const ScopedStandaloneFactory standalone;
        processor = std::make_unique<PluginAudioProcessor> (Edition::midi());
    }
    ASSERT_TRUE (processor->isStandalone());
    processor->prepareToPlay (sampleRate, blockSize);

    auto* main = processor->getMainArrangement();
    const auto masterUid = main->getMasterTrack()->getUid();
    const auto otherUid = main->createTrack ({false, "Keys"}, Core::Sequencer::ActionContext::notifyOnly());
    auto engines = processor->getPlaybackEngineManager();

    for (const auto& [uid, pan] : {std::pair {masterUid, -100.0f}, std::pair {otherUid, 100.0f}})
    {
        auto* engine = engines->getEngineForTrack (uid);
        ASSERT_NE (engine, nullptr);
        engine->setInstrumentId (Core::Sampler::makeInternalInstrumentId (Testing::RenderedBank::bankId));
        engine->getParameterAttachment ("inst_reverb_id")->setValueAsCompleteGesture (0.0f);
        engine->getParameterAttachment ("inst_release_id")->setValueAsCompleteGesture (10.0f);
        engine->getParameterAttachment ("inst_pan_id")->setValueAsCompleteGesture (pan);

        for (int wait = 0; wait < 2000 && engine->getSampler()->getNumSounds() == 0; ++wait)
            juce::Thread::sleep (10);
        ASSERT_GT (engine->getSampler()->getNumSounds(), 0);
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    // The engines take their new settings, smoothed, in the first blocks.
    for (int block = 0; block < 20; ++block)
        processor->processBlock (buffer, midi);

    // Plays one key for a few blocks and gives the peak of each output side, then lets it fade.
    const auto play = [&] (bool fromKeyboard)
    {
        float peaks[2] {0.0f, 0.0f};

        if (fromKeyboard)
            processor->getKeyboardState().noteOn (1, 60, 0.8f);

        for (int block = 0; block < 40; ++block)
        {
            buffer.clear();
            midi.clear();
            if (!fromKeyboard && block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
            if (block == 20)
            {
                if (fromKeyboard)
                    processor->getKeyboardState().noteOff (1, 60, 0.0f);
                else
                    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
            }
            processor->processBlock (buffer, midi);
            for (int side = 0; side < 2 && block < 20; ++side)
                peaks[side] = std::max (peaks[side], buffer.getMagnitude (side, 0, blockSize));
        }
        return std::pair {peaks[0], peaks[1]};
    };

    struct Row
    {
        const char* name;
        bool fromKeyboard;
        bool armOther;
    };

    const Row rows[] = {
        {"keyboard, nothing armed", true, false},
        {"MIDI input, nothing armed", false, false},
        {"keyboard, other track armed", true, true},
        {"MIDI input, other track armed", false, true},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        processor->setMidiInputTrack (row.armOther ? otherUid : 0);
        const auto [left, right] = play (row.fromKeyboard);
        const auto sounding = row.armOther ? right : left;
        const auto silent = row.armOther ? left : right;
        EXPECT_GT (sounding, 1.0e-3f);
        EXPECT_LT (silent, 0.05f * sounding);
    }

    processor->setMidiInputTrack (0);
}

} // namespace
} // namespace Quorel::Plugin
