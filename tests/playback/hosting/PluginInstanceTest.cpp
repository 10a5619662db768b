/*
 * Drives built plug-ins through a PluginInstance slot and compares what comes out with the
 * fixtures' known gain, pitch and state. The test class writes a cache with one description,
 * constructs a manager on it and lets build() fetch slots from that manager. Audio tests then pass
 * identical sine blocks through process(), which works in place. Three suite names stand for the
 * same class, so that each group of tests can run with the plug-ins it suits. Slots are locals of
 * the test bodies and are thus destroyed before TearDown() drops the manager and the folder.
 */
#include "playback/hosting/PluginInstance.h"

#include "playback/hosting/PluginManager.h"
#include "tests/playback/hosting/HostingFixtures.h"
#include "tests/processor/parameters/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pluginmanager
{
namespace
{

using namespace Testing;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** A manager whose list holds exactly the fixture, prepared at 48 kHz with blocks of 512. */
class PluginInstanceTest : public ::testing::TestWithParam<Fixture>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (folder.createDirectory());
        description = describe (GetParam());
        // On disk before the manager is constructed, because the manager loads its list at that
        // point.
        ASSERT_TRUE (writeCache (folder.getChildFile ("plugins64.cache"), {description}));
        manager = std::make_unique<PluginManager> (host, folder);
        // Has to precede build(), which prepares a plug-in with the rate and block size stored at
        // that time.
        manager->setSampleRateAndBlockSize (sampleRate, blockSize);
    }

    void TearDown() override
    {
        // The manager works on the folder, so it goes before the folder is deleted.
        manager.reset();
        folder.deleteRecursively();
    }

    std::unique_ptr<PluginInstance> build()
    {
        auto instance = manager->buildPlugin (description);
        // A fatal assertion cannot be used in a function that returns a value, so the callers
        // check for null again before using the slot.
        EXPECT_NE (instance, nullptr);
        return instance;
    }

    /** A 1 kHz sine at 0.8 on every channel. */
    static juce::AudioBuffer<float> sineInput (int channels)
    {
        // Each block starts at phase zero, so two calls give the same samples and a result can be
        // compared with an input made later. One period is 48 samples; sample 12 is its peak of
        // 0.8.
        juce::AudioBuffer<float> buffer (channels, blockSize);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (
                    ch, i, 0.8f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / sampleRate));
        return buffer;
    }

    /** The largest difference between out and factor times in, over all channels. */
    static float deviation (const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in, float factor)
    {
        // The loops follow the size of out, so in needs at least as many channels and samples. An
        // output of 0.4 for an input of 0.8 deviates by 0 at factor 0.5 and by 0.4 at factor 1.
        float worst = 0.0f;
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                worst = juce::jmax (worst, std::abs (out.getSample (ch, i) - factor * in.getSample (ch, i)));
        return worst;
    }

    /** Runs blocks through the slot until one more block makes no difference, and returns the last. */
    static juce::AudioBuffer<float> processSteady (PluginInstance& instance, int channels)
    {
        juce::AudioBuffer<float> out;
        for (int i = 0; i < 3; ++i)
        {
            // Refilled each round, since process() overwrites the buffer and would otherwise be
            // fed its own output.
            out = sineInput (channels);
            juce::MidiBuffer midi;
            instance.process (out, midi);
        }
        return out;
    }

    juce::TemporaryFile temporary;
    const juce::File folder = temporary.getFile();
    // Declared before the manager, so that it outlives it.
    TestHost host;
    juce::PluginDescription description;
    std::unique_ptr<PluginManager> manager;
};

std::string labelOf (const ::testing::TestParamInfo<Fixture>& info) { return info.param.label; }

using EffectSlotTest = PluginInstanceTest;
using InstrumentSlotTest = PluginInstanceTest;
using AnySlotTest = PluginInstanceTest;

TEST_P (EffectSlotTest, TheEffectChangesGainAndBypassPassesAudioUnchanged)
{
    auto instance = build();
    ASSERT_NE (instance, nullptr);
    const auto in = sineInput (2);

    EXPECT_LT (deviation (processSteady (*instance, 2), in, 0.5f), 1.0e-6f);

    // Both formats offer the framework's bypass parameter, which the slot switches.
    ASSERT_TRUE (instance->hasBypass());
    instance->setBypassed (true);
    EXPECT_TRUE (instance->isBypassed());
    // Asks the plug-in's own parameter, so a slot that merely remembered the flag would fail. The
    // audio check after it is exact: bypassed samples must come back bit for bit.
    EXPECT_EQ (instance->getPlugin()->getBypassParameter()->getValue(), 1.0f);
    EXPECT_EQ (deviation (processSteady (*instance, 2), in, 1.0f), 0.0f);

    instance->setBypassed (false);
    EXPECT_LT (deviation (processSteady (*instance, 2), in, 0.5f), 1.0e-6f);
}

TEST_P (EffectSlotTest, OtherChannelCountsGoThroughTheAdapter)
{
    auto instance = build();
    ASSERT_NE (instance, nullptr);

    // Mono: the plug-in sees the channel and a silent second one, and only channel 0 comes back.
    EXPECT_LT (deviation (processSteady (*instance, 1), sineInput (1), 0.5f), 1.0e-6f);

    // Three channels: the third is not the plug-in's and stays as it was.
    const auto out = processSteady (*instance, 3);
    const auto in = sineInput (3);
    for (int i = 0; i < blockSize; ++i)
    {
        // Asserting stops at the first wrong sample and spares hundreds of repeated failures. The
        // third channel is compared exactly, the processed one within rounding.
        ASSERT_NEAR (out.getSample (1, i), 0.5f * in.getSample (1, i), 1.0e-6f);
        ASSERT_EQ (out.getSample (2, i), in.getSample (2, i));
    }
}

TEST_P (EffectSlotTest, StateRoundTripsIntoANewSlot)
{
    juce::MemoryBlock saved;
    {
        auto instance = build();
        ASSERT_NE (instance, nullptr);
        auto* level = parameterNamed (*instance->getPlugin(), "Level");
        ASSERT_NE (level, nullptr);
        // Differs from the gain of 0.5 that a new slot has, so a setState() without effect would
        // show below.
        level->setValueNotifyingHost (0.25f);
        processSteady (*instance, 2);
        saved = instance->getState();
    }
    ASSERT_FALSE (saved.isEmpty());

    auto restored = build();
    ASSERT_NE (restored, nullptr);
    restored->setState (saved);
    EXPECT_LT (deviation (processSteady (*restored, 2), sineInput (2), 0.25f), 1.0e-6f);
    // Restoring and processing must not alter the state: saving again gives the same bytes.
    EXPECT_EQ (restored->getState(), saved);
}

INSTANTIATE_TEST_SUITE_P (Fixtures, EffectSlotTest, ::testing::Values (gainVst3, gainVst2), labelOf);

TEST_P (InstrumentSlotTest, SoundsAtTheNotesPitchAndLeavesTheBlocksMidiAlone)
{
    description.isInstrument = true;
    auto instance = build();
    ASSERT_NE (instance, nullptr);

    // Note 69 for a second: 440 Hz at the fixture's level of 0.5.
    std::vector<float> rendered;
    juce::AudioBuffer<float> buffer (2, blockSize);
    // 48000 / 512 gives 93 whole blocks, which is 47616 samples or 0.992 seconds.
    for (int block = 0; block < (int) sampleRate / blockSize; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 69, 0.8f), 0);
        buffer.clear();
        instance->process (buffer, midi);
        // The caller's events have to survive the call: the note-on is still there after the first
        // block and nothing is added to the later ones.
        EXPECT_EQ (midi.getNumEvents(), block == 0 ? 1 : 0);
        for (int i = 0; i < blockSize; ++i)
            rendered.push_back (buffer.getSample (1, i));
    }

    int rising = 0;
    float peak = 0.0f;
    for (size_t i = 1; i < rendered.size(); ++i)
    {
        // Counts upward zero crossings, one for each period. At 440 Hz about 436 fall into 0.992
        // seconds, which gives 439.5 Hz; one crossing more or less shifts that by about 1 Hz,
        // within the tolerance of 3.
        rising += rendered[i - 1] < 0.0f && rendered[i] >= 0.0f ? 1 : 0;
        peak = juce::jmax (peak, std::abs (rendered[i]));
    }
    const double seconds = (double) rendered.size() / sampleRate;
    EXPECT_NEAR (rising / seconds, 440.0, 3.0);
    EXPECT_NEAR (peak, 0.5f, 0.01f);
}

INSTANTIATE_TEST_SUITE_P (Fixtures, InstrumentSlotTest, ::testing::Values (sineVst3, sineVst2), labelOf);

TEST_P (AnySlotTest, ThePlayHeadPositionReachesThePlugin)
{
    auto instance = build();
    ASSERT_NE (instance, nullptr);

    // The values agree with each other: 300000 samples at 48 kHz are 6.25 seconds, which at 120
    // beats per minute make 12.5 quarter notes.
    juce::AudioPlayHead::PositionInfo position;
    position.setTimeInSamples (300000);
    position.setPpqPosition (12.5);
    position.setBpm (120.0);
    position.setIsPlaying (true);
    instance->setPlayHeadPosition (position);
    processSteady (*instance, 2);

    // The fixture writes the position it saw into its state, which is how it gets back here. A
    // state without that record gives an empty optional and fails the comparison.
    EXPECT_EQ (seenPosition (instance->getState()), 12.5);
}

TEST_P (AnySlotTest, TheEditorWindowIsReusedAndDeletedWithItsSlot)
{
    auto instance = build();
    ASSERT_NE (instance, nullptr);

    instance->showEditorWindow();
    // Safe pointers turn null when their component is deleted, which lets the end of the test ask
    // about the window after its slot is gone.
    juce::Component::SafePointer<ExternalPluginWindow> window (instance->getEditorWindow());
    ASSERT_NE (window, nullptr);
    juce::Component::SafePointer<juce::Component> editor (window->getContentComponent());
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->isAlwaysOnTop());

    // Closing, with the button or Escape, only hides it; showing again reuses the window and its editor.
    window->closeButtonPressed();
    EXPECT_FALSE (window->isVisible());
    instance->showEditorWindow();
    // The key hides the window but is reported as not consumed.
    EXPECT_FALSE (window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (window->isVisible());
    instance->showEditorWindow();
    EXPECT_EQ (instance->getEditorWindow(), window.getComponent());
    EXPECT_EQ (window->getContentComponent(), editor.getComponent());
    EXPECT_TRUE (window->isVisible());

    instance.reset();
    EXPECT_EQ (window, nullptr);
    EXPECT_EQ (editor, nullptr);
}

// Some hosted plug-ins allocate in their own processing (the framework's VST3 hosting does for an
// effect given MIDI), so the slot is measured against calling the plug-in directly.
TEST_P (AnySlotTest, TheSlotAddsNoAllocationToThePlugins)
{
    auto instance = build();
    ASSERT_NE (instance, nullptr);
    juce::AudioPlayHead::PositionInfo position;
    position.setTimeInSamples (0);
    position.setPpqPosition (1.0);
    auto stereo = sineInput (2);
    auto mono = sineInput (1);
    juce::MidiBuffer midi;
    // Reserved up front, so adding the notes does not allocate while the counters run.
    midi.ensureSize (1024);
    // Refills the one shared buffer, since a plug-in may change the events it is given and each
    // call has to start with the same pattern.
    auto withNotes = [&midi] (int i) -> juce::MidiBuffer&
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 60 + i, 0.8f), 0);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60 + i), 100);
        return midi;
    };
    for (int i = 0; i < 3; ++i) // the plug-in's own first-block work is not the slot's
    {
        instance->process (stereo, withNotes (i));
        instance->process (mono, withNotes (i));
    }

    long direct = 0, throughSlot = 0;
    {
        const Quorel::Testing::ScopedAllocationCounter allocations;
        // Sixteen direct calls match the eight rounds of two slot calls below, so both counts
        // cover the same number of plug-in calls.
        for (int i = 0; i < 16; ++i)
            instance->getPlugin()->processBlock (stereo, withNotes (i));
        direct = allocations.getCount();
    }
    {
        const Quorel::Testing::ScopedAllocationCounter allocations;
        for (int i = 0; i < 8; ++i)
        {
            // Measured along with the audio calls: handing over the position must not allocate
            // either.
            instance->setPlayHeadPosition (position);
            instance->process (stereo, withNotes (i));
            instance->process (mono, withNotes (i));
        }
        throughSlot = allocations.getCount();
    }
    EXPECT_EQ (throughSlot, direct);
}

INSTANTIATE_TEST_SUITE_P (Fixtures, AnySlotTest, ::testing::Values (gainVst3, gainVst2, sineVst3), labelOf);

TEST (PluginInstanceWithoutPluginTest, DoesNothing)
{
    PluginInstance empty;
    juce::AudioBuffer<float> buffer (2, 16);
    buffer.clear();
    // A single non-zero sample in a silent buffer shows that an empty slot neither clears nor
    // changes the audio.
    buffer.setSample (0, 3, 0.5f);
    juce::MidiBuffer midi;
    empty.process (buffer, midi);
    EXPECT_EQ (buffer.getSample (0, 3), 0.5f);
    empty.setState (juce::MemoryBlock ("abc", 3));
    EXPECT_TRUE (empty.getState().isEmpty());
    empty.showEditorWindow();
    EXPECT_EQ (empty.getEditorWindow(), nullptr);
}

} // namespace
} // namespace pluginmanager
