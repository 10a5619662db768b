#include "detection/midi/MidiAnalyser.h"
#include "playback/engine/PlaybackEngineManager.h"
#include "playback/sampler/InternalInstrumentId.h"
#include "playback/sampler/SoundManager.h"
#include "processor/PluginAudioProcessor.h"
#include "processor/preferences/DataFolders.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/observers/ScopedObserver.h"
#include "tests/playback/sampler/RenderedBank.h"
#include "tests/support/ScopedStandaloneFactory.h"
#include "tests/support/ToneAnalysis.h"
#include "theory/core/Chord.h"
#include "theory/core/ChordsData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace Quorel::Plugin
{
namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

using ::Quorel::Testing::midiHz;

/** A processor whose main arrangement has one track a key: each plays its key as quarter notes
    for eight bars through the rendered test bank, with a short release and no reverb. */
struct PlayingProcessor
{
    explicit PlayingProcessor (const Edition& edition, std::vector<int> keys) : processor (edition)
    {
        processor.prepareToPlay (sampleRate, blockSize);
        auto* main = processor.getMainArrangement();
        const auto quiet = Core::Sequencer::ActionContext::notifyOnly();

        for (const int key : keys)
        {
            auto track = main->getTrack (main->createTrack ({false, "Notes"}, quiet));
            const auto uid =
                main->createClip ({Core::Sequencer::Clip::noteSequenceContent, "notes"}, {false, true}, quiet);
            for (int beat = 0; beat < 32; ++beat)
                main->getClip (uid)->getNoteSequence()->createNote ({(std::uint8_t) key, 110, beat * 960.0, 960.0},
                                                                    {.undoable = false, .newTransaction = false});
            track->attachClip (uid, 0.0, 32 * 960.0, quiet);
            trackUids.push_back (track->getUid());

            auto* engine = processor.getPlaybackEngineManager()->getEngineForTrack (track->getUid());
            engine->setInstrumentId (Core::Sampler::makeInternalInstrumentId (Testing::RenderedBank::bankId));
            engine->getParameterAttachment ("inst_reverb_id")->setValueAsCompleteGesture (0.0f);
            engine->getParameterAttachment ("inst_release_id")->setValueAsCompleteGesture (10.0f);
            for (int wait = 0; wait < 2000 && engine->getSampler()->getNumSounds() == 0; ++wait)
                juce::Thread::sleep (10);
        }

        processor.getTransport().setBpm (120.0f);
        processor.getTransport().start (0.0);
    }

    /** Renders the given seconds; the left channel goes to `left`, the MIDI output to `midiOut`. */
    void render (double seconds, const std::function<void (juce::AudioBuffer<float>&)>& fillInput = {})
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto end = left.size() + (size_t) (seconds * sampleRate);

        while (left.size() < end)
        {
            buffer.clear();
            if (fillInput)
                fillInput (buffer);
            midi.clear();
            processor.processBlock (buffer, midi);
            for (int i = 0; i < blockSize; ++i)
                left.push_back (buffer.getSample (0, i));
        }
    }

    double powerSince (double fromSeconds, double toSeconds, int key) const
    {
        return Testing::powerAt (left, sampleRate, fromSeconds, toSeconds, midiHz (key));
    }

    double seconds() const { return (double) left.size() / sampleRate; }

    const Testing::ScopedStandaloneFactory standalone;
    PluginAudioProcessor processor;
    std::vector<unsigned int> trackUids;
    std::vector<float> left;
};

void setBypass (PluginAudioProcessor& processor, bool on)
{
    processor.getBypassParameter()->setValueNotifyingHost (on ? 1.0f : 0.0f);
}

struct ChordLog : Core::Analysis::MidiAnalyser::Observer
{
    void onChordDetected (const std::shared_ptr<Core::MusicTheory::Chord>& chord) override
    {
        heard += chord != nullptr ? 1 : 0;
    }
    int heard = 0;
};

/** What one block sent out: note-ons and note-offs by key, and whether it ended every note. */
struct MidiOut
{
    std::map<int, int> noteOns, noteOffs;
    bool allNotesOff = false;
};

MidiOut renderBlock (PluginAudioProcessor& processor, juce::MidiBuffer midi = {})
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    processor.processBlock (buffer, midi);
    MidiOut out;
    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        if (message.isNoteOn())
            ++out.noteOns[message.getNoteNumber()];
        else if (message.isNoteOff())
            ++out.noteOffs[message.getNoteNumber()];
        else if (message.isAllNotesOff() || message.isAllSoundOff())
            out.allNotesOff = true;
    }
    return out;
}

class ProcessorBypassTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE (Testing::RenderedBank::installInto (DataFolders::getSoundsFolder())); }
};

// A panic reaches every track, also while one of them takes the live input (whose engine alone
// is given the block's MIDI).
TEST_F (ProcessorBypassTest, APanicSilencesEveryTrackWhileOneTakesTheLiveInput)
{
    PlayingProcessor playing (Edition::midi(), {48, 53});
    playing.processor.setMidiInputTrack (playing.trackUids[0]);
    // Half notes from here: the keys sound, then the panic lands inside a note.
    playing.render (0.2);
    const double before = playing.powerSince (0.05, 0.2, 53);
    ASSERT_GT (before, 0.0);

    playing.processor.requestAllNotesOff();
    const double at = playing.seconds();
    playing.render (0.25);

    // The rest of that beat is silent on both tracks (the next note starts at 0.5 s).
    EXPECT_LT (playing.powerSince (at + 0.05, 0.49, 53), 0.01 * before);
    EXPECT_LT (playing.powerSince (at + 0.05, 0.49, 48), 0.01 * playing.powerSince (0.05, 0.2, 48));
}

// With the host's bypass on, the instrument lets its notes go and is silent, detection hears
// nothing, and turning it off plays on from the next note.
TEST_F (ProcessorBypassTest, TheInstrumentIsSilentWhileBypassedAndPlaysOnAfterwards)
{
    PlayingProcessor playing (Edition::midi(), {48});
    ChordLog log;
    const Core::Sequencer::ScopedObserver<ChordLog, Core::Analysis::MidiAnalyser> registration (
        log, playing.processor.getMidiAnalyser());

    playing.render (0.3);
    const double playingPower = playing.powerSince (0.05, 0.3, 48);
    ASSERT_GT (playingPower, 0.0);

    setBypass (playing.processor, true);
    const auto bypassedFrom = playing.left.size();
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer played;
    played.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    played.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 1);
    playing.processor.processBlock (buffer, played);
    playing.render (1.0);

    // Every sample after the block that let the notes go is zero.
    for (auto i = bypassedFrom; i < playing.left.size(); ++i)
        ASSERT_EQ (playing.left[i], 0.0f) << "sample " << i;
    playing.processor.getMidiAnalyser().timerCallback();
    EXPECT_EQ (log.heard, 0);

    setBypass (playing.processor, false);
    const double resumedAt = playing.seconds();
    playing.render (1.0);
    // The transport stood still while bypassed; the next beat's note sounds within half a second.
    EXPECT_GT (playing.powerSince (resumedAt + 0.25, resumedAt + 0.5, 48), 0.1 * playingPower);

    juce::MidiBuffer again;
    again.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    playing.processor.processBlock (buffer, again);
    playing.processor.getMidiAnalyser().timerCallback();
    EXPECT_EQ (log.heard, 1);
}

// Every bypass lets the chord that sounds go as the first one does: its notes end in the MIDI output
// and the keys held at the input are let go, also once the bypass was switched off and on again. The
// first chord comes in the first block, with the all-notes-off the new engines ask for.
TEST_F (ProcessorBypassTest, EachBypassLetsTheSoundingChordGoAsTheFirstDoes)
{
    PlayingProcessor playing (Edition::midi(), {});
    auto& processor = playing.processor;
    const auto master = processor.getMainArrangement()->getMasterTrack()->getUid();
    auto* engine = processor.getPlaybackEngineManager()->getEngineForTrack (master);
    ASSERT_NE (engine, nullptr);
    engine->setInstrumentId (Core::Sampler::makeInternalInstrumentId (Testing::RenderedBank::bankId));
    for (int wait = 0; wait < 2000 && engine->getSampler()->getNumSounds() == 0; ++wait)
        juce::Thread::sleep (10);
    ASSERT_GT (engine->getSampler()->getNumSounds(), 0) << "the bank never loaded";
    const std::vector<int> chord {60, 64, 67};

    for (int bypass = 1; bypass <= 3; ++bypass)
    {
        SCOPED_TRACE ("bypass " + std::to_string (bypass));
        juce::MidiBuffer on;
        for (const int key : chord)
            on.addEvent (juce::MidiMessage::noteOn (1, key, 0.8f), 0);
        const auto started = renderBlock (processor, on);
        for (int held = 0; held < 4; ++held)
            renderBlock (processor);
        for (const int key : chord)
        {
            ASSERT_EQ (started.noteOns.count (key), 1u) << "the MIDI output lacks the note-on of " << key;
            ASSERT_TRUE (processor.getKeyboardState().isNoteOn (1, key)) << key;
        }

        setBypass (processor, true);
        const auto released = renderBlock (processor);
        for (const int key : chord)
        {
            EXPECT_TRUE (released.noteOffs.count (key) == 1 || released.allNotesOff) << "no note-off for " << key;
            EXPECT_FALSE (processor.getKeyboardState().isNoteOn (1, key)) << key << " is still held";
        }

        // The host lets the keys go while bypassed: nothing more leaves the plug-in.
        juce::MidiBuffer off;
        for (const int key : chord)
            off.addEvent (juce::MidiMessage::noteOff (1, key), 0);
        const auto later = renderBlock (processor, off);
        EXPECT_TRUE (later.noteOns.empty() && later.noteOffs.empty() && !later.allNotesOff);

        setBypass (processor, false);
        renderBlock (processor);
    }
}

// The keys held when the bypass starts are let go in detection too: the host's key-ups arrive while
// bypassed and never reach it, and the chord played after the bypass is heard alone.
TEST_F (ProcessorBypassTest, TheKeysHeldAtTheBypassAreLetGoInDetection)
{
    PlayingProcessor playing (Edition::midi(), {});
    auto& processor = playing.processor;
    struct LastChord : Core::Analysis::MidiAnalyser::Observer
    {
        void onChordDetected (const std::shared_ptr<Core::MusicTheory::Chord>& detected) override { chord = detected; }
        std::shared_ptr<Core::MusicTheory::Chord> chord;
    } heard;
    const Core::Sequencer::ScopedObserver<LastChord, Core::Analysis::MidiAnalyser> registration (
        heard, processor.getMidiAnalyser());
    const auto keys = [] (std::initializer_list<int> notes, bool on)
    {
        juce::MidiBuffer midi;
        for (const int key : notes)
            midi.addEvent (on ? juce::MidiMessage::noteOn (1, key, 0.8f) : juce::MidiMessage::noteOff (1, key), 0);
        return midi;
    };
    const auto notesOf = [] (const std::shared_ptr<Core::MusicTheory::Chord>& chord)
    { return chord != nullptr ? chord->getMidiNotes() : std::vector<int>(); };
    const auto* chords = Core::MusicTheory::ChordsData::getInstance();

    renderBlock (processor, keys ({60, 64, 67}, true));
    processor.getMidiAnalyser().timerCallback();
    ASSERT_EQ (notesOf (heard.chord), notesOf (chords->getChordForMidiNotes ({60, 64, 67})));

    setBypass (processor, true);
    renderBlock (processor);
    renderBlock (processor, keys ({60, 64, 67}, false));
    setBypass (processor, false);
    renderBlock (processor);

    renderBlock (processor, keys ({65, 69, 72}, true));
    processor.getMidiAnalyser().timerCallback();
    EXPECT_EQ (notesOf (heard.chord), notesOf (chords->getChordForMidiNotes ({65, 69, 72})));
}

// The audio edition passes its input through unchanged while bypassed.
TEST_F (ProcessorBypassTest, TheAudioEditionPassesItsInputThroughUnchanged)
{
    PlayingProcessor playing (Edition::audio(), {48});
    int written = 0;
    const auto sine = [&written] (juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++written)
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                buffer.setSample (channel, i, 0.25f * (float) std::sin (written * 0.05));
    };

    playing.render (0.2, sine);
    setBypass (playing.processor, true);
    const auto bypassedFrom = playing.left.size();
    const int writtenBefore = written;
    playing.render (0.5, sine);

    for (size_t i = bypassedFrom; i < playing.left.size(); ++i)
        ASSERT_EQ (playing.left[i],
                   0.25f * (float) std::sin ((double) (writtenBefore + (int) (i - bypassedFrom)) * 0.05))
            << "sample " << i;
}

} // namespace
} // namespace Quorel::Plugin
