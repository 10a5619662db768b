#include "processor/export/ExportThread.h"

#include "tests/processor/export/ExportFixture.h"
#include "tests/support/ToneAnalysis.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace Quorel::Plugin
{
namespace
{

using Testing::ExportFixture;
using Result = ExportThread::Result;

using ::Quorel::Testing::midiHz;

using ::Quorel::Testing::powerAt;

struct WavContent
{
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool isFloat = false;
    int channels = 0;
    int64_t length = -1;
    std::vector<float> left;
};

/** Reads the file back through the framework's WAV reader; length -1 when it cannot. */
WavContent readWav (const juce::File& file)
{
    WavContent content;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return content;

    content.sampleRate = reader->sampleRate;
    content.bitsPerSample = (int) reader->bitsPerSample;
    content.isFloat = reader->usesFloatingPointData;
    content.channels = (int) reader->numChannels;
    content.length = reader->lengthInSamples;

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);
    content.left.assign (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());
    return content;
}

/** What sox says of the file: the value of one of its --info switches. */
juce::String soxInfo (const juce::String& sox, const juce::File& file, const juce::String& option)
{
    int exitCode = -1;
    const auto output = Testing::runProgram ({sox, "--info", option, file.getFullPathName()}, exitCode);
    return exitCode == 0 ? output.trim() : juce::String ("sox failed");
}

/** The left channel as sox decodes it. */
std::vector<float> soxLeftChannel (const juce::String& sox, const juce::File& file)
{
    const auto raw = file.getSiblingFile ("left.raw");
    int exitCode = -1;
    Testing::runProgram ({sox, file.getFullPathName(), "-t", "raw", "-e", "floating-point", "-b", "32",
                          raw.getFullPathName(), "remix", "1"},
                         exitCode);
    juce::MemoryBlock bytes;
    raw.loadFileAsData (bytes);
    raw.deleteFile();
    const auto* samples = static_cast<const float*> (bytes.getData());
    return exitCode == 0 ? std::vector<float> (samples, samples + bytes.getSize() / sizeof (float))
                         : std::vector<float>();
}

struct ScopedFolder
{
    ScopedFolder() { folder.createDirectory(); }
    ~ScopedFolder() { folder.deleteRecursively(); }
    juce::File file (const char* name) const { return folder.getChildFile (name); }
    int numFiles() const { return folder.getNumberOfChildFiles (juce::File::findFiles); }

    const juce::TemporaryFile temporary;
    const juce::File folder {temporary.getFile()};
};

/** C major in the first bar's first half, F major in its second half. */
struct TwoChords : ExportFixture
{
    TwoChords()
    {
        EXPECT_TRUE (ensureSounds());
        const std::vector<std::vector<int>> chords {{48, 52, 55}, {53, 57, 60}};
        for (size_t i = 0; i < chords.size(); ++i)
            addChord (*addSamplerTrack(), (double) i * 1920.0, 1920.0, chords[i]);
        EXPECT_TRUE (waitForSounds());
    }
};

// The render goes through the engines and the sampler at the export rate: both readers find each
// chord's root where it plays, the file holds exactly the rendered samples, and afterwards the
// processor runs at the host's rate, in real time, with its loop switch as it was.
TEST (ExportThreadTest, TheFileHoldsTheChordsAtTheirTimesAtTheExportRate)
{
    TwoChords fixture;
    ScopedFolder folder;
    const auto file = folder.file ("mix.wav");
    fixture.processor->getTransport().setIsLooping (true);

    ASSERT_TRUE (fixture.exportAndWait ({file, 24, 48000.0, false, false}));
    EXPECT_EQ (fixture.result, Result::written);

    const auto content = readWav (file);
    EXPECT_EQ (content.sampleRate, 48000.0);
    EXPECT_EQ (content.bitsPerSample, 24);
    EXPECT_EQ (content.channels, 2);
    // Two seconds: 96000 samples, not padded up to a whole number of blocks.
    EXPECT_EQ (content.length, 96000);

    const double c3 = midiHz (48), f3 = midiHz (53);
    const auto expectChordsAtTheirTimes = [&] (const std::vector<float>& left)
    {
        ASSERT_EQ (left.size(), 96000u);
        EXPECT_GT (powerAt (left, 48000.0, 0.05, 0.95, c3), 10.0 * powerAt (left, 48000.0, 0.05, 0.95, f3));
        EXPECT_GT (powerAt (left, 48000.0, 1.05, 1.95, f3), 10.0 * powerAt (left, 48000.0, 1.05, 1.95, c3));
        // The first chord starts at the file's start, not a block later.
        EXPECT_GT (std::abs (*std::max_element (left.begin(), left.begin() + 480,
                                                [] (float a, float b) { return std::abs (a) < std::abs (b); })),
                   1.0e-4f);
    };

    SCOPED_TRACE ("framework reader");
    expectChordsAtTheirTimes (content.left);

    if (const auto sox = Testing::findProgram ("sox"); sox.isEmpty())
    {
        GTEST_SKIP() << "sox is not installed (scripts/install-deps installs it): the file was not read with sox";
    }
    else
    {
        SCOPED_TRACE ("sox");
        EXPECT_EQ (soxInfo (sox, file, "-r"), "48000");
        EXPECT_EQ (soxInfo (sox, file, "-s"), "96000");
        expectChordsAtTheirTimes (soxLeftChannel (sox, file));
    }

    ASSERT_FALSE (fixture.progress.empty());
    EXPECT_TRUE (std::is_sorted (fixture.progress.begin(), fixture.progress.end()));
    EXPECT_EQ (fixture.progress.back(), 1.0f);

    EXPECT_EQ (fixture.processor->getCurrentSampleRate(), 44100.0);
    EXPECT_FALSE (fixture.processor->isNonRealtime());
    EXPECT_TRUE (fixture.processor->getTransport().isLooping());
    EXPECT_FALSE (fixture.processor->isExportRunning());
    fixture.renderHostBlocks (1);
    EXPECT_FALSE (fixture.processor->getTransport().isPlaying());
}

// The loop over the second chord only: the file starts with that chord and lasts the loop's length.
TEST (ExportThreadTest, ALoopRangeExportStartsAtTheLoopStart)
{
    TwoChords fixture;
    ScopedFolder folder;
    fixture.processor->getTransport().setLoopPointInQuarterNotes (2.0f, 4.0f);

    ASSERT_TRUE (fixture.exportAndWait ({folder.file ("loop.wav"), 16, 48000.0, false, true}));
    const auto content = readWav (folder.file ("loop.wav"));
    ASSERT_EQ (content.length, 48000);

    const double c3 = midiHz (48), f3 = midiHz (53);
    EXPECT_GT (powerAt (content.left, 48000.0, 0.02, 0.95, f3), 10.0 * powerAt (content.left, 48000.0, 0.02, 0.95, c3));
    EXPECT_FALSE (fixture.processor->getTransport().isLooping());
}

TEST (ExportThreadTest, EveryBitDepthAndRateIsWrittenAndLabelled)
{
    ExportFixture fixture;
    ASSERT_TRUE (fixture.ensureSounds());
    fixture.addChord (*fixture.addSamplerTrack(), 0.0, ExportFixture::ticksPerBar, {48, 52, 55});
    ASSERT_TRUE (fixture.waitForSounds());
    ScopedFolder folder;
    const auto sox = Testing::findProgram ("sox");

    for (const int bits : {16, 24, 32})
        for (const double rate : {44100.0, 48000.0, 88200.0, 96000.0})
        {
            SCOPED_TRACE (testing::Message() << bits << " bits at " << rate);
            const auto file = folder.file ("format.wav");
            ASSERT_TRUE (fixture.exportAndWait ({file, bits, rate, false, false}));

            const auto content = readWav (file);
            EXPECT_EQ (content.sampleRate, rate);
            EXPECT_EQ (content.bitsPerSample, bits);
            EXPECT_EQ (content.isFloat, bits == 32);
            // One bar at 120 bpm lasts two seconds.
            EXPECT_EQ (content.length, (int64_t) (2.0 * rate));
            EXPECT_GT (*std::max_element (content.left.begin(), content.left.end()), 0.01f);

            if (sox.isNotEmpty())
            {
                EXPECT_EQ (soxInfo (sox, file, "-r"), juce::String ((int) rate));
                EXPECT_EQ (soxInfo (sox, file, "-b"), juce::String (bits));
                EXPECT_EQ (soxInfo (sox, file, "-e"), bits == 32 ? "Floating Point PCM" : "Signed Integer PCM");
            }
        }

    if (sox.isEmpty())
        GTEST_SKIP() << "sox is not installed (scripts/install-deps installs it): only the framework read the files";
}

// Four loud tracks of the same chord render above full scale.
TEST (ExportThreadTest, AntiClipScalesALoudRenderDownToFullScale)
{
    ExportFixture fixture;
    ASSERT_TRUE (fixture.ensureSounds());
    for (int i = 0; i < 4; ++i)
        fixture.addChord (*fixture.addSamplerTrack (6.0f), 0.0, ExportFixture::ticksPerBar, {48, 52, 55, 60, 64});
    ASSERT_TRUE (fixture.waitForSounds());
    ScopedFolder folder;

    ASSERT_TRUE (fixture.exportAndWait ({folder.file ("raw.wav"), 32, 48000.0, false, false}));
    ASSERT_TRUE (fixture.exportAndWait ({folder.file ("limited.wav"), 32, 48000.0, true, false}));
    const auto raw = readWav (folder.file ("raw.wav")).left, limited = readWav (folder.file ("limited.wav")).left;
    ASSERT_EQ (raw.size(), limited.size());

    const auto peakOf = [] (const std::vector<float>& samples)
    {
        float peak = 0.0f;
        for (const float sample : samples)
            peak = std::max (peak, std::abs (sample));
        return peak;
    };

    const float rawPeak = peakOf (raw);
    ASSERT_GT (rawPeak, 1.2f) << "the fixture must clip";
    EXPECT_NEAR (peakOf (limited), 1.0f, 1.0e-6f);

    for (size_t i = 0; i < raw.size(); i += 997)
        ASSERT_NEAR (limited[i] * rawPeak, raw[i], 1.0e-4f) << "sample " << i;
}

TEST (ExportThreadTest, AnEmptyArrangementGivesAFileWithNoSamplesAndAnEmptyLoopGivesNoFile)
{
    ExportFixture fixture (48000.0);
    ScopedFolder folder;

    ASSERT_TRUE (fixture.exportAndWait ({folder.file ("empty.wav"), 16, 44100.0, false, false}));
    EXPECT_EQ (fixture.result, Result::written);
    const auto content = readWav (folder.file ("empty.wav"));
    EXPECT_EQ (content.length, 0);
    EXPECT_EQ (content.sampleRate, 44100.0);

    fixture.processor->getTransport().setLoopPointInQuarterNotes (4.0f, 4.0f);
    ASSERT_TRUE (fixture.exportAndWait ({folder.file ("loop.wav"), 16, 44100.0, false, true}));
    EXPECT_EQ (fixture.result, Result::nothingToExport);
    EXPECT_FALSE (folder.file ("loop.wav").exists());
    EXPECT_EQ (fixture.progress, std::vector<float> {1.0f});
    EXPECT_EQ (fixture.processor->getCurrentSampleRate(), 48000.0);

    if (const auto sox = Testing::findProgram ("sox"); sox.isNotEmpty())
    {
        EXPECT_EQ (soxInfo (sox, folder.file ("empty.wav"), "-s"), "0");
    }
}

TEST (ExportThreadTest, AnExportIsRefusedWhileOneRunsOrWithoutATempoOrFormat)
{
    ScopedFolder folder;
    {
        // No block has run yet, so the transport has no tempo.
        const Testing::ScopedStandaloneFactory standalone;
        PluginAudioProcessor unprepared (Edition::midi());
        ASSERT_EQ (unprepared.getTransport().getBpm(), 0.0);
        EXPECT_FALSE (unprepared.startExport ({folder.file ("a.wav"), 16, 48000.0, false, false}, {}));
    }

    ExportFixture fixture;
    EXPECT_FALSE (fixture.processor->startExport ({folder.file ("a.wav"), 20, 48000.0, false, false}, {}));
    EXPECT_FALSE (fixture.processor->startExport ({folder.file ("a.wav"), 16, 0.0, false, false}, {}));

    // A long arrangement keeps the first export busy; the processor's destruction ends it.
    fixture.addChord (*fixture.addSamplerTrack(), 0.0, 64 * ExportFixture::ticksPerBar, {48});
    EXPECT_TRUE (fixture.processor->startExport ({folder.file ("a.wav"), 16, 96000.0, false, false}, {}));
    EXPECT_FALSE (fixture.processor->startExport ({folder.file ("b.wav"), 16, 48000.0, false, false}, {}));
}

// A render longer than the buffer may hold is a failure, reported as one; an existing file at the
// target keeps its content.
TEST (ExportThreadTest, ARenderTooLongToHoldFailsAndKeepsTheOldFile)
{
    ExportFixture fixture;
    fixture.addChord (*fixture.addSamplerTrack(), 960.0 * (1 << 22), 960.0, {48});
    ScopedFolder folder;
    const auto file = folder.file ("old.wav");
    ASSERT_TRUE (file.replaceWithText ("old"));

    ASSERT_TRUE (fixture.exportAndWait ({file, 16, 48000.0, false, false}));
    EXPECT_EQ (fixture.result, Result::failed);
    EXPECT_EQ (file.loadFileAsString(), "old");
    EXPECT_EQ (folder.numFiles(), 1);
    EXPECT_EQ (fixture.processor->getCurrentSampleRate(), 44100.0);
    EXPECT_FALSE (fixture.processor->isNonRealtime());
}

TEST (ExportThreadTest, AnExistingFileIsReplacedAndNoTemporaryFileStays)
{
    ExportFixture fixture;
    ScopedFolder folder;
    const auto file = folder.file ("take.wav");
    ASSERT_TRUE (file.replaceWithText ("old"));

    ASSERT_TRUE (fixture.exportAndWait ({file, 16, 48000.0, false, false}));
    EXPECT_EQ (fixture.result, Result::written);
    EXPECT_EQ (readWav (file).length, 0);
    EXPECT_EQ (folder.numFiles(), 1);
}

// The processor is destroyed while the export waits for the message thread or renders; the
// destruction neither hangs nor leaves a file behind.
TEST (ExportThreadTest, DestroyingTheProcessorEndsARunningExport)
{
    for (const bool whileRendering : {false, true})
    {
        SCOPED_TRACE (whileRendering ? "while rendering" : "at once");
        ScopedFolder folder;
        {
            ExportFixture fixture;
            fixture.addChord (*fixture.addSamplerTrack(), 0.0, 256 * ExportFixture::ticksPerBar, {48, 52, 55});
            std::atomic<bool> rendering {false};
            ASSERT_TRUE (fixture.processor->startExport ({folder.file ("long.wav"), 24, 96000.0, false, false},
                                                         [&rendering] (float) { rendering = true; }));

            for (int waited = 0; whileRendering && !rendering && waited < 10000; waited += 5)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
            EXPECT_EQ (rendering.load(), whileRendering);
            EXPECT_TRUE (fixture.processor->isExportRunning());
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (folder.numFiles(), 0);
    }
}

TEST (ExportThreadTest, TheRenderLengthRefusesUnusableTemposAndOverlongRenders)
{
    struct Case
    {
        double quarterNotes, bpm, rate;
        int channels;
        int64_t expected;
    };
    const Case cases[] = {
        {4.0, 120.0, 48000.0, 2, 96000},
        {1.0, 7.0, 44100.0, 2, 378000}, // 8.5714 s, a whole number of samples
        {0.0, 120.0, 48000.0, 2, 0},
        {4.0, 0.0, 48000.0, 2, -1},
        {4.0, -120.0, 48000.0, 2, -1},
        {4.0, std::nan (""), 48000.0, 2, -1},
        {4.0, 1.0e-300, 48000.0, 2, -1},
        // Ten minutes of stereo at 96 kHz fit; three hours do not.
        {1200.0, 120.0, 96000.0, 2, 57600000},
        {21600.0, 120.0, 96000.0, 2, -1},
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (testing::Message() << row.quarterNotes << " at " << row.bpm);
        EXPECT_EQ (ExportThread::renderLength (row.quarterNotes, row.bpm, row.rate, row.channels), row.expected);
    }
}

// A tempo and rate whose product is not a whole number of samples round up to the next sample; one
// that is whole gives exactly that many, however the division rounds.
TEST (ExportThreadTest, TheRenderLengthRoundsUpOnlyWhereItIsNotWhole)
{
    struct Case
    {
        double quarterNotes, bpm, rate;
        int64_t expected;
    };
    const Case cases[] = {
        {1.0, 110.0, 44100.0, 24055},   // 24054.55
        {1.0, 7.0, 48000.0, 411429},    // 411428.57
        {6.0, 110.0, 44100.0, 144328},  // 144327.27
        {0.25, 127.25, 48000.0, 5659},  // 5658.15
        {13.0, 42.0, 44100.0, 819000},  // whole, though 60 / 42 is not
        {3.0, 70.0, 44100.0, 113400},   // whole
        {23.0, 42.0, 88200.0, 2898000}, // whole
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (testing::Message() << row.quarterNotes << " at " << row.bpm << " and " << row.rate);
        EXPECT_EQ (ExportThread::renderLength (row.quarterNotes, row.bpm, row.rate, 2), row.expected);
    }
}

/** Every channel of the file, one after the other; empty when it cannot be read. */
std::vector<float> readAllChannels (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);
    std::vector<float> samples;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        samples.insert (samples.end(), audio.getReadPointer (channel),
                        audio.getReadPointer (channel) + audio.getNumSamples());
    return samples;
}

/** The number of samples that differ, and the largest difference. */
struct Difference
{
    size_t samples = 0;
    float largest = 0.0f;
};

Difference differenceOf (const std::vector<float>& a, const std::vector<float>& b)
{
    Difference difference;
    difference.samples = a.size() == b.size() ? 0 : std::max (a.size(), b.size());
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        if (a[i] != b[i])
        {
            ++difference.samples;
            difference.largest = std::max (difference.largest, std::abs (a[i] - b[i]));
        }
    return difference;
}

/** Eight bars of chords on two tracks, the last ringing to the arrangement's end. */
struct EightBars : ExportFixture
{
    explicit EightBars (bool inHost = false) : ExportFixture (44100.0, inHost)
    {
        EXPECT_TRUE (ensureSounds());
        const std::vector<std::vector<int>> chords {{48, 52, 55}, {53, 57, 60}, {55, 59, 62}, {48, 52, 55}};
        for (int track = 0; track < 2; ++track)
        {
            auto target = addSamplerTrack();
            for (int bar = 0; bar < 8; ++bar)
                addChord (*target, bar * ticksPerBar, ticksPerBar, chords[(size_t) ((bar + track) % 4)]);
        }
        EXPECT_TRUE (waitForSounds());
    }
};

// An export starts from silence: the last chord of the one before does not ring into it, nor does a
// preview or a key held on screen.
TEST (ExportThreadTest, TwoExportsOfTheSameSessionAreEqualSampleForSample)
{
    EightBars fixture;
    ScopedFolder folder;
    auto& processor = *fixture.processor;

    ASSERT_TRUE (fixture.exportAndWait ({folder.file ("first.wav"), 32, 44100.0, false, false}));
    ASSERT_EQ (fixture.result, Result::written);

    // At the host's rate: no change of rate clears the voices. The first export's last chord rings
    // to its end, and the second starts right after it.
    ASSERT_TRUE (fixture.exportAndWait ({folder.file ("second.wav"), 32, 44100.0, false, false}));
    ASSERT_EQ (fixture.result, Result::written);

    const auto main = processor.getMainArrangement();
    const auto clipUid = main->getTracks().back()->getClipUids().front();
    processor.getLivePlaybackEngine().playClip (main->getUid(), clipUid, false);
    processor.getKeyboardState().noteOn (1, 64, 0.9f);
    fixture.renderHostBlocks (20);
    ASSERT_TRUE (fixture.exportAndWait ({folder.file ("third.wav"), 32, 44100.0, false, false}));
    ASSERT_EQ (fixture.result, Result::written);
    processor.getKeyboardState().noteOff (1, 64, 0.0f);

    const auto first = readAllChannels (folder.file ("first.wav"));
    ASSERT_EQ (first.size(), 2u * 16u * 44100u);
    for (const auto* name : {"second.wav", "third.wav"})
    {
        SCOPED_TRACE (name);
        const auto difference = differenceOf (first, readAllChannels (folder.file (name)));
        EXPECT_EQ (difference.samples, 0u) << "largest difference " << difference.largest;
    }
}

// The session changes while the export renders: an edit and its undo and redo leave the render as
// an idle export's (no engine sits a block out), a restore or a preset load ends it with the
// session's change told and no file.
TEST (ExportThreadTest, AnExportDuringAChangeOfTheSessionEqualsAnIdleOneOrFailsWithNoFile)
{
    struct Row
    {
        const char* name;
        std::function<void (PluginAudioProcessor&, const juce::MemoryBlock& session, int report)> change;
        Result expected;
    };
    const Row rows[] = {
        {"tracks added, undone and redone",
         [] (PluginAudioProcessor& processor, const juce::MemoryBlock&, int report)
         {
             auto* main = processor.getMainArrangement();
             if (report % 3 == 0)
                 main->createTrack ({false, "Added"}, {});
             else if (report % 3 == 1)
                 processor.getUndoManager().undo();
             else
                 processor.getUndoManager().redo();
         },
         Result::written},
        {"host restore",
         [] (PluginAudioProcessor& processor, const juce::MemoryBlock& session, int report)
         {
             if (report == 0)
                 processor.setStateInformation (session.getData(), (int) session.getSize());
         },
         Result::sessionChanged},
        {"preset load",
         [] (PluginAudioProcessor& processor, const juce::MemoryBlock& session, int report)
         {
             if (report == 0)
                 processor.postStateRestore (session.getData(), (int) session.getSize());
         },
         Result::sessionChanged},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EightBars fixture;
        auto& processor = *fixture.processor;
        ScopedFolder folder;
        ASSERT_TRUE (fixture.exportAndWait ({folder.file ("idle.wav"), 32, 44100.0, false, false}));
        ASSERT_EQ (fixture.result, Result::written);
        juce::MemoryBlock session;
        processor.getStateInformation (session);

        // The change comes with the progress reports, between the blocks the export renders.
        const auto file = folder.file ("changed.wav");
        int reports = 0;
        std::optional<Result> result;
        ASSERT_TRUE (processor.startExport (
            {file, 32, 44100.0, false, false},
            [&] (float fraction)
            {
                if (fraction < 1.0f)
                    row.change (processor, session, reports++);
            },
            [&result] (Result r) { result = r; }));
        for (int waited = 0; !result.has_value() && waited < 60000; waited += 5)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        ASSERT_TRUE (result.has_value());
        ASSERT_GT (reports, 0) << "the export ended before any report";
        EXPECT_EQ (*result, row.expected);
        if (row.expected == Result::written)
        {
            const auto difference = differenceOf (readAllChannels (folder.file ("idle.wav")), readAllChannels (file));
            EXPECT_EQ (difference.samples, 0u) << "largest difference " << difference.largest;
        }
        else
        {
            EXPECT_FALSE (file.exists());
            EXPECT_EQ (folder.numFiles(), 1);
        }
        EXPECT_EQ (processor.getCurrentSampleRate(), 44100.0);
        EXPECT_FALSE (processor.isNonRealtime());
    }
}

// A host renders back to back on its audio thread while the processor exports at another rate: the
// export's end prepares it again at the host's rate and block size every time.
TEST (ExportThreadTest, EachExportEndsPreparedAtTheHostsFormatWhileTheHostRenders)
{
    constexpr double hostRate = 48000.0;
    ExportFixture fixture (hostRate);
    ASSERT_TRUE (fixture.ensureSounds());
    fixture.addChord (*fixture.addSamplerTrack(), 0.0, ExportFixture::ticksPerBar / 4, {48, 52, 55});
    ASSERT_TRUE (fixture.waitForSounds());
    auto& processor = *fixture.processor;
    ScopedFolder folder;

    std::atomic<bool> hostRendering {true};
    std::atomic<long> hostBlocks {0};
    std::thread host (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, ExportFixture::blockSize);
            juce::MidiBuffer midi;
            while (hostRendering.load())
            {
                buffer.clear();
                processor.processBlock (buffer, midi);
                midi.clear();
                ++hostBlocks;
            }
        });

    constexpr double exportRates[] = {44100.0, 88200.0, 96000.0};
    for (int i = 0; i < 20; ++i)
    {
        const double exportRate = exportRates[i % 3];
        SCOPED_TRACE (testing::Message() << "export " << i << " at " << exportRate);
        const bool exported = fixture.exportAndWait ({folder.file ("take.wav"), 16, exportRate, false, false});
        EXPECT_TRUE (exported);
        if (!exported)
            break;
        EXPECT_EQ (fixture.result, Result::written);
        EXPECT_EQ (processor.getCurrentSampleRate(), hostRate);
        EXPECT_EQ (processor.getCurrentBlockSize(), ExportFixture::blockSize);
    }

    hostRendering = false;
    host.join();
    EXPECT_GT (hostBlocks.load(), 0);
}

/** A host's play head at 120 bpm in 4/4 that plays. */
struct PlayingHost : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeSignature (TimeSignature {4, 4});
        info.setPpqPosition (1.0);
        info.setIsPlaying (true);
        return info;
    }
};

// The export plays the arrangement on its own; a transport that played before it, on its own clock
// or following a host, plays again after it.
TEST (ExportThreadTest, ATransportThatWasPlayingPlaysAgainAfterTheExport)
{
    for (const bool inHost : {false, true})
    {
        SCOPED_TRACE (inHost ? "following a playing host" : "on its own clock");
        EightBars fixture (inHost);
        auto& processor = *fixture.processor;
        PlayingHost host;
        if (inHost)
        {
            processor.setPlayHead (&host);
            processor.getParameterManager().setValue ("globalPlayback_syncToDaw", Core::Parameters::AttachmentValue (1),
                                                      false);
        }
        else
        {
            processor.getTransport().start (::Quorel::Playback::Transport::startOffset);
        }
        fixture.renderHostBlocks (4);
        ASSERT_TRUE (processor.getTransport().isPlaying());

        ScopedFolder folder;
        ASSERT_TRUE (fixture.exportAndWait ({folder.file ("take.wav"), 16, 44100.0, false, true}));
        EXPECT_EQ (fixture.result, Result::written);

        fixture.renderHostBlocks (4);
        EXPECT_TRUE (processor.getTransport().isPlaying());
        processor.setPlayHead (nullptr);
    }
}

} // namespace
} // namespace Quorel::Plugin
