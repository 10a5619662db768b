/*
 * Checks how the processor's transport, project and grid length take tempo, meter and play state,
 * either from a host play head or from the processor's own parameters. A test sets up a play head
 * record or parameters, pushes one or more blocks through processBlock, then reads the result
 * back. The block comes between change and check because that is where the new values are picked
 * up. Two further tests cover heap allocation during host blocks and the lookup of installed sound
 * banks.
 */
#include "playback/sampler/SoundBankLibrary.h"
#include "processor/PluginAudioProcessor.h"

#include "processor/preferences/DataFolders.h"
#include "sequencer/model/Project.h"
#include "tests/processor/parameters/AllocationCounter.h"
#include "tests/support/ScopedStandaloneFactory.h"

#include <gtest/gtest.h>

namespace Quorel::Plugin
{
namespace
{

using Transport = ::Quorel::Playback::Transport;

constexpr int blockSize = 512;

// Hands the processor whatever the test last wrote to `info`, so changing the field between blocks
// acts as the host moving. A position is returned even when its individual fields are still unset.
struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

/** The framework tells the standalone application by its application factory; the test sets one
    while the processor is built. */
using ScopedStandaloneFactory = ::Quorel::Testing::ScopedStandaloneFactory;

// Advances the processor by one silent block without MIDI and drops the output. The buffer is
// allocated on each call, so code that counts allocations has to keep its own buffer instead.
void runBlock (PluginAudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

// `value` is in the parameter's own units, not normalised to 0..1: 90 for "bpm" means 90 BPM, and
// switches take 0 or 1.
void setParameter (PluginAudioProcessor& processor, const char* id, int value)
{
    processor.getParameterManager().setValue (id, Core::Parameters::AttachmentValue (value), false);
}

// Fills just these four fields; others, such as the time in samples, stay empty optionals. `ppq`
// counts quarter notes whatever the denominator is.
FakePlayHead::PositionInfo hostRecord (double bpm, int numerator, int denominator, double ppq, bool playing)
{
    FakePlayHead::PositionInfo info;
    info.setBpm (bpm);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature {numerator, denominator});
    info.setPpqPosition (ppq);
    info.setIsPlaying (playing);
    return info;
}

// Both passes expect the host's tempo and meter in the transport and the project; the sync switch
// decides whether the transport also starts with the host.
TEST (PluginAudioProcessorTransportTest, FollowsTheHostPlayHeadOnlyWhenSyncedToTheHost)
{
    for (const bool synced : {true, false})
    {
        SCOPED_TRACE (synced);
        PluginAudioProcessor processor (Edition::midi());
        FakePlayHead playHead;
        playHead.info = hostRecord (100.0, 7, 8, 2.0, true);
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (48000.0, blockSize);
        setParameter (processor, "globalPlayback_syncToDaw", synced ? 1 : 0);
        runBlock (processor);

        auto& transport = processor.getTransport();
        EXPECT_EQ (transport.isPlaying(), synced);
        EXPECT_EQ (transport.getBpm(), 100.0);
        EXPECT_EQ (transport.getTimeSignature(), (juce::AudioPlayHead::TimeSignature {7, 8}));
        EXPECT_EQ (processor.getProject()->getTempo(), 100.0);
        EXPECT_EQ (processor.getProject()->getTimeSignatureNumerator(), 7u);
        EXPECT_EQ (processor.getProject()->getTimeSignatureDenominator(), 8u);

        // Inside a host the tempo and meter parameters leave the transport alone.
        setParameter (processor, "bpm", 90);
        setParameter (processor, "time_sig_num", 3);
        runBlock (processor);
        EXPECT_EQ (transport.getBpm(), 100.0);
        EXPECT_EQ (transport.getTimeSignature().numerator, 7);
        // The play head is declared after the processor and so is destroyed first; detaching it
        // keeps the processor from holding a dangling pointer.
        processor.setPlayHead (nullptr);
    }
}

TEST (PluginAudioProcessorTransportTest, StandaloneTempoAndMeterComeFromTheParameters)
{
    std::unique_ptr<PluginAudioProcessor> processor;
    {
        // Lives only for this inner scope, so isStandalone() below is asked after it has gone and
        // must rest on what construction found.
        const ScopedStandaloneFactory standalone;
        processor = std::make_unique<PluginAudioProcessor> (Edition::midi());
    }
    ASSERT_TRUE (processor->isStandalone());
    processor->prepareToPlay (48000.0, blockSize);
    runBlock (*processor);

    setParameter (*processor, "bpm", 90);
    setParameter (*processor, "time_sig_num", 7);
    // The meter's lower number is not passed as itself: 3 comes back as 8 below, which is 2 to the
    // power of 3.
    setParameter (*processor, "time_sig_den", 3);
    runBlock (*processor);

    auto& transport = processor->getTransport();
    EXPECT_EQ (transport.getBpm(), 90.0);
    EXPECT_EQ (transport.getTimeSignature(), (juce::AudioPlayHead::TimeSignature {7, 8}));
    EXPECT_EQ (processor->getProject()->getTempo(), 90.0);

    processor->startTransport();
    runBlock (*processor);
    EXPECT_TRUE (transport.isPlaying());
    // If the position were missing in both reads, the fallbacks would cancel to a difference of 0
    // and the check below would still fail.
    const double afterOne = transport.getPositionInfo().getPpqPosition().orFallback (-1.0);
    runBlock (*processor);
    const double afterTwo = transport.getPositionInfo().getPpqPosition().orFallback (-1.0);
    // One block lasts 512 / 48000 s, and 90 BPM is 1.5 quarter notes a second, so the position
    // moves by 0.016 quarter notes.
    EXPECT_NEAR (afterTwo - afterOne, blockSize * 90.0 / 60.0 / 48000.0, 1.0e-9);
}

TEST (PluginAudioProcessorTransportTest, GridLengthFollowsTheMeterAndTheGridSize)
{
    struct Case
    {
        int numerator, denominator, gridSize;
        // Lengths are in quarter notes. A negative `length` asks for the grid of a whole bar;
        // otherwise the given length is divided instead.
        double length, expected;
    };
    // Each step of the grid size below 0 halves the length. A 6/8 bar is 6 * 4 / 8 = 3 quarter
    // notes, so grid size -1 gives 1.5; a length of 0.5 at -1 gives 0.25. A denominator of 0 must
    // yield 0 rather than a division by zero.
    constexpr Case cases[] = {{6, 8, 0, -1.0, 3.0},
                              {6, 8, -1, -1.0, 1.5},
                              {4, 4, -2, -1.0, 1.0},
                              {4, 4, -1, 0.5, 0.25},
                              {6, 0, 0, -1.0, 0.0}};

    PluginAudioProcessor processor (Edition::midi());
    FakePlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (48000.0, blockSize);

    for (const auto& row : cases)
    {
        SCOPED_TRACE (testing::Message() << row.numerator << "/" << row.denominator << " grid " << row.gridSize);
        playHead.info = hostRecord (120.0, row.numerator, row.denominator, 0.0, false);
        setParameter (processor, "grid_size", row.gridSize);
        // The meter reaches the processor through the play head, so a block has to run before the
        // grid length reflects this row.
        runBlock (processor);
        EXPECT_DOUBLE_EQ (processor.getGridLengthBeats (row.length), row.expected);
    }
    processor.setPlayHead (nullptr);
}

TEST (PluginAudioProcessorTransportTest, AHostBlockAllocatesNothing)
{
    PluginAudioProcessor processor (Edition::midi());
    FakePlayHead playHead;
    playHead.info = hostRecord (120.0, 4, 4, 0.0, true);
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (48000.0, blockSize);
    setParameter (processor, "globalPlayback_syncToDaw", 1);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (256);
    // A first block runs before counting starts, so one-time allocations and the MIDI buffer's
    // reserve above are left out of the count.
    processor.processBlock (buffer, midi);

    const Testing::ScopedAllocationCounter allocations;
    for (int i = 0; i < 16; ++i)
    {
        // At 120 BPM a block covers about 0.021 quarter notes, so steps of 0.5 make the host
        // position jump from block to block, and those jumps must not allocate either.
        playHead.info.setPpqPosition (i * 0.5);
        buffer.clear();
        processor.processBlock (buffer, midi);
    }
    EXPECT_EQ (allocations.getCount(), 0);
    processor.setPlayHead (nullptr);
}

TEST (PluginAudioProcessorTransportTest, TheSoundBankLibraryReadsTheInstalledBanks)
{
    const auto sounds = DataFolders::getSoundsFolder();
    const auto bank = sounds.getChildFile ("FeltPiano");
    // The folder exists before the processor is built, and the test puts no files in it: its
    // presence is enough for sound 41 to count as installed, while 33 stays uninstalled.
    ASSERT_TRUE (bank.createDirectory());
    {
        PluginAudioProcessor processor (Edition::midi());
        auto& library = processor.getSoundBankLibrary();
        EXPECT_EQ (library.getAllSounds().size(), 50u);
        EXPECT_TRUE (library.isSoundInstalled (41));
        EXPECT_FALSE (library.isSoundInstalled (33));
        EXPECT_EQ (library.getSoundsFolder(), sounds);
    }
    // Runs after the inner scope has destroyed the processor and its library, so the folder is not
    // removed while they are using it.
    bank.deleteRecursively();
}

} // namespace
} // namespace Quorel::Plugin
