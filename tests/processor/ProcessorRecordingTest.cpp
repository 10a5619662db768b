#include "processor/PluginAudioProcessor.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Track.h"
#include "tests/processor/parameters/AllocationCounter.h"

#include <gtest/gtest.h>

namespace Quorel::Plugin
{
namespace
{

using Transport = ::Quorel::Playback::Transport;
using MidiTrackRecorder = ::Quorel::Playback::MidiTrackRecorder;

constexpr int blockSize = 512;
constexpr double rate = 48000.0;

/** The framework tells the standalone application by its application factory. */
struct ScopedStandaloneFactory
{
    ScopedStandaloneFactory() : previous (juce::JUCEApplicationBase::createInstance)
    {
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    }
    ~ScopedStandaloneFactory() { juce::JUCEApplicationBase::createInstance = previous; }

    juce::JUCEApplicationBase::CreateInstanceFunction previous;
};

/** A standalone processor at 120 bpm in 4/4 (its own clock), prepared for stereo blocks. */
struct StandaloneProcessor
{
    StandaloneProcessor()
    {
        {
            const ScopedStandaloneFactory standalone;
            processor = std::make_unique<PluginAudioProcessor> (Edition::midi());
        }
        processor->prepareToPlay (rate, blockSize);
        set ("bpm", 120);
        midi.ensureSize (4096);
        render (1);
    }

    void set (const char* id, int value)
    {
        processor->getParameterManager().setValue (id, Core::Parameters::AttachmentValue (value), false);
    }

    /** Renders blocks; returns the peak of channel 0 over them. */
    float render (int blocks)
    {
        float peak = 0.0f;
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            midi.clear();
            processor->processBlock (buffer, midi);
            peak = std::max (peak, buffer.getMagnitude (0, 0, blockSize));
        }
        return peak;
    }

    /** Delivers what the transport and the recorders posted to the message thread. */
    void dispatch()
    {
        processor->getTransport().dispatchPendingNotifications();
        processor->getTrackRecorder().getRecorder().dispatchPendingRecording();
    }

    unsigned int masterTrackUid() const { return processor->getMainArrangement()->getMasterTrack()->getId(); }

    std::unique_ptr<PluginAudioProcessor> processor;
    juce::AudioBuffer<float> buffer {2, blockSize};
    juce::MidiBuffer midi;
};

TEST (ProcessorRecordingTest, TheMetronomeSwitchClicksOnEveryBeatWhilePlaying)
{
    for (const int enabled : {1, 0})
    {
        SCOPED_TRACE (enabled);
        StandaloneProcessor standalone;
        standalone.set ("metronome_enabled", enabled);
        standalone.processor->startTransport();

        // Two seconds: four beats at 120 bpm.
        const float peak = standalone.render ((int) (2.0 * rate / blockSize));
        EXPECT_TRUE (standalone.processor->getTransport().isPlaying());
        EXPECT_EQ (peak > 0.1f, enabled == 1);
        EXPECT_EQ (standalone.processor->getMetronome().getMode(), enabled == 1 ? 2 : 1);
    }
}

TEST (ProcessorRecordingTest, TheCaptureSwitchStartsAndStopsTheCapture)
{
    StandaloneProcessor standalone;
    auto& capture = standalone.processor->getMidiCapture();
    EXPECT_FALSE (capture.isRecording());

    standalone.set ("capture_midi", 1);
    standalone.render (2);
    EXPECT_TRUE (capture.isRecording());

    standalone.set ("capture_midi", 0);
    standalone.render (2);
    capture.dispatchPendingRecording();
    EXPECT_FALSE (capture.isRecording());
    // Only the playback engines produce output MIDI, so there is nothing to hand out here.
    EXPECT_EQ (standalone.processor->getRecording(), nullptr);
}

TEST (ProcessorRecordingTest, AnArmedStartSnapsToTheBarAndCountsIn)
{
    struct Case
    {
        double position;
        int gridSize;
        double expected;
    };
    constexpr Case cases[] = {{5.3, 0, 4.0}, {4.0005, 0, 4.0005}, {5.3, -1, 4.0}, {7.5, -1, 6.0}};

    for (const auto& row : cases)
    {
        SCOPED_TRACE (testing::Message() << row.position << " grid " << row.gridSize);
        StandaloneProcessor standalone;
        standalone.set ("grid_size", row.gridSize);
        auto& transport = standalone.processor->getTransport();
        transport.setTransportPosition (row.position);
        standalone.render (1);

        standalone.processor->armRecording (standalone.masterTrackUid());
        EXPECT_EQ (standalone.processor->getTrackRecorder().getState(), MidiTrackRecorder::armed);
        standalone.processor->startTransport();
        standalone.render (1);

        EXPECT_TRUE (transport.isPlaying());
        EXPECT_NEAR (transport.getCurrentPositionInQuarterNotes(), row.expected, 1.0e-9);
        EXPECT_EQ (standalone.processor->getTrackRecorder().getState(), MidiTrackRecorder::waitingForCountIn);
    }
}

TEST (ProcessorRecordingTest, KeysPlayedAfterTheCountInAreRecordedUntilTheTransportStops)
{
    StandaloneProcessor standalone;
    auto& recorder = standalone.processor->getTrackRecorder();
    standalone.processor->armRecording (standalone.masterTrackUid());
    standalone.processor->startTransport();

    // One bar of count-in at 120 bpm lasts two seconds.
    standalone.render ((int) (2.1 * rate / blockSize));
    ASSERT_EQ (recorder.getState(), MidiTrackRecorder::recording);

    standalone.processor->getKeyboardState().noteOn (1, 60, 0.8f);
    standalone.render (4);
    standalone.processor->getKeyboardState().noteOff (1, 60, 0.0f);
    standalone.render (4);

    const std::unique_ptr<juce::MidiMessageSequence> take (recorder.getRecorder().getRecordedSequence());
    ASSERT_NE (take, nullptr);
    ASSERT_EQ (take->getNumEvents(), 2);
    EXPECT_EQ (take->getEventPointer (0)->message.getNoteNumber(), 60);
    // Absolute ticks: the key came a little after the bar line at 0.
    EXPECT_GT (take->getEventTime (0), 0.0);
    EXPECT_LT (take->getEventTime (0), 0.5 * 960.0);

    standalone.processor->getTransport().stop (Transport::StopSource::User);
    standalone.render (1);
    standalone.dispatch();
    EXPECT_EQ (recorder.getState(), MidiTrackRecorder::stopping);
    standalone.render (1);
    standalone.dispatch();
    EXPECT_EQ (recorder.getState(), MidiTrackRecorder::idle);
    EXPECT_EQ (recorder.getRecordingTrackUid(), 0u);
}

TEST (ProcessorRecordingTest, StoppingDuringTheCountInDisarmsWithoutATake)
{
    StandaloneProcessor standalone;
    auto& recorder = standalone.processor->getTrackRecorder();
    standalone.processor->armRecording (standalone.masterTrackUid());
    standalone.processor->startTransport();
    standalone.render (10);
    ASSERT_EQ (recorder.getState(), MidiTrackRecorder::waitingForCountIn);

    standalone.processor->getTransport().stop (Transport::StopSource::User);
    standalone.render (1);
    standalone.dispatch();
    EXPECT_EQ (recorder.getState(), MidiTrackRecorder::idle);
    EXPECT_EQ (recorder.getRecordingTrackUid(), 0u);

    // Not armed any more: the next start plays at once.
    standalone.processor->startTransport();
    standalone.render (1);
    EXPECT_TRUE (standalone.processor->getTransport().isPlaying());
    EXPECT_EQ (recorder.getState(), MidiTrackRecorder::idle);
}

TEST (ProcessorRecordingTest, ClickingRecordingAndCapturingAllocateNothing)
{
    StandaloneProcessor standalone;
    standalone.set ("metronome_enabled", 1);
    standalone.set ("capture_midi", 1);
    standalone.processor->armRecording (standalone.masterTrackUid());
    standalone.processor->startTransport();
    standalone.render ((int) (2.1 * rate / blockSize));
    ASSERT_EQ (standalone.processor->getTrackRecorder().getState(), MidiTrackRecorder::recording);

    for (int note = 60; note < 64; ++note)
        standalone.processor->getKeyboardState().noteOn (1, note, 0.8f);

    const Testing::ScopedAllocationCounter allocations;
    const float peak = standalone.render (200);
    EXPECT_EQ (allocations.getCount(), 0);
    EXPECT_GT (peak, 0.1f);
}

} // namespace
} // namespace Quorel::Plugin
