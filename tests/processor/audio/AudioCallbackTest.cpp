#include "processor/audio/AudioCallback.h"

#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/observers/ScopedObserver.h"
#include "tests/support/ScopedStandaloneFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace Quorel::Plugin
{
namespace
{

constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr auto quiet = Core::Sequencer::ActionContext::notifyOnly();

/** A 440 Hz tone at half scale on both channels, continuing from block to block. */
struct Tone
{
    void fill (juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++written)
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                buffer.setSample (channel, i, sampleAt (written));
    }

    static float sampleAt (long index)
    {
        return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (double) index / rate);
    }

    long written = 0;
};

/** What came out of a block the host rendered while the processor could not process it. */
struct RefusedBlock
{
    bool rendered = false;
    bool silent = true;
    bool equalsInput = true;
    int midiEvents = 0;
};

/** Renders one block of the tone, with a note at the input, on a thread that is not the one the
    test runs on, as a host's audio thread renders. */
RefusedBlock renderOnAudioThread (PluginAudioProcessor& processor, Tone& tone)
{
    RefusedBlock result;
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            const long first = tone.written;
            tone.fill (buffer);
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
            processor.processBlock (buffer, midi);

            result.rendered = true;
            result.midiEvents = midi.getNumEvents();
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                {
                    const float sample = buffer.getSample (channel, i);
                    result.silent = result.silent && sample == 0.0f;
                    result.equalsInput = result.equalsInput && sample == Tone::sampleAt (first + i);
                }
        });
    audio.join();
    return result;
}

/** Renders a host block from inside every restore, while the restore holds the state. */
struct BlockDuringRestore : PluginAudioProcessor::Observer
{
    BlockDuringRestore (PluginAudioProcessor& p, Tone& t) : processor (p), tone (t) {}

    void stateRestored() override { blocks.push_back (renderOnAudioThread (processor, tone)); }

    PluginAudioProcessor& processor;
    Tone& tone;
    std::vector<RefusedBlock> blocks;
};

/** A session of 16 tracks of 32 one-note clips, on a processor of the edition. */
std::unique_ptr<PluginAudioProcessor> makeSession (const Edition& edition)
{
    std::unique_ptr<PluginAudioProcessor> processor;
    {
        const Testing::ScopedStandaloneFactory standalone;
        processor = std::make_unique<PluginAudioProcessor> (edition);
    }
    processor->prepareToPlay (rate, blockSize);

    auto& main = *processor->getMainArrangement();
    for (int t = 0; t < 16; ++t)
    {
        const auto track = main.getTrack (main.createTrack ({false, "Track " + std::to_string (t)}, quiet));
        for (int c = 0; c < 32; ++c)
        {
            const auto clip = main.getClip (main.createNoteSequenceClip ("Clip", false, quiet));
            clip->getNoteSequence()->createNote ({(std::uint8_t) (48 + c % 24), 100, 0.0, 960.0}, quiet);
            track->attachClip (clip->getUid(), c * 3840.0, 3840.0, quiet);
        }
    }
    return processor;
}

void dispatch() { juce::MessageManager::getInstance()->runDispatchLoopUntil (5); }

// A block the processor cannot process (a host's restore or a preset load holds the state, an
// export holds the prepare lock) sends no MIDI; the audio edition, an effect on the host's track,
// passes its input through unchanged, as its bypass does, and the MIDI edition is silent.
TEST (AudioCallbackTest, ARefusedBlockPassesTheAudioEditionsInputThroughAndSilencesTheMidiEdition)
{
    struct Row
    {
        const char* name;
        std::function<void (PluginAudioProcessor&, const juce::MemoryBlock&)> holdWhileRendering;
    };
    const Row rows[] = {
        {"host restore", [] (PluginAudioProcessor& processor, const juce::MemoryBlock& session)
         { processor.setStateInformation (session.getData(), (int) session.getSize()); }},
        {"preset load",
         [] (PluginAudioProcessor& processor, const juce::MemoryBlock& session)
         {
             processor.postStateRestore (session.getData(), (int) session.getSize());
             dispatch();
         }},
    };

    for (const bool audioEdition : {true, false})
        for (const auto& row : rows)
        {
            SCOPED_TRACE (std::string (audioEdition ? "audio edition, " : "MIDI edition, ") + row.name);
            auto processor = makeSession (audioEdition ? Edition::audio() : Edition::midi());
            juce::MemoryBlock session;
            processor->getStateInformation (session);

            Tone tone;
            BlockDuringRestore during (*processor, tone);
            const Core::Sequencer::ScopedObserver<BlockDuringRestore, PluginAudioProcessor> registration (during,
                                                                                                          *processor);
            row.holdWhileRendering (*processor, session);

            ASSERT_EQ (during.blocks.size(), 1u);
            const auto& block = during.blocks.front();
            EXPECT_EQ (block.midiEvents, 0);
            EXPECT_TRUE (audioEdition ? block.equalsInput : block.silent)
                << (audioEdition ? "the input did not pass through" : "the block sounds");
        }
}

// A tone through the audio edition while it exports: every host block meets the export's prepare
// lock and passes the tone through.
TEST (AudioCallbackTest, TheAudioEditionPassesItsInputThroughWhileItExports)
{
    auto processor = makeSession (Edition::audio());
    processor->getTransport().setBpm (120.0f);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);

    const juce::TemporaryFile file (".wav");
    Tone tone;
    std::vector<RefusedBlock> blocks;
    bool finished = false;
    ASSERT_TRUE (processor->startExport (
        {file.getFile(), 16, 44100.0, false, false},
        [&] (float fraction)
        {
            if (fraction < 1.0f)
                blocks.push_back (renderOnAudioThread (*processor, tone));
        },
        [&finished] (ExportThread::Result) { finished = true; }));

    for (int waited = 0; !finished && waited < 60000; waited += 5)
        dispatch();
    ASSERT_TRUE (finished);

    ASSERT_FALSE (blocks.empty());
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        EXPECT_TRUE (blocks[i].equalsInput) << "block " << i;
        EXPECT_EQ (blocks[i].midiEvents, 0) << "block " << i;
    }
}

} // namespace
} // namespace Quorel::Plugin
