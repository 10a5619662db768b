/*
 * Drives an audio analyser with synthesised chords and checks the chord clips that end up on the
 * analysis track. Live tests prepare the analyser, switch recording on and push blocks through
 * processBlock; file tests write a temporary sound file and pass it to analyseFile. The analysis
 * runs on the analyser's own thread, so a test waits until that thread has used up its input or
 * finished its file, then calls timerCallback itself to have the chords delivered. A logging
 * subclass notes each delivery on its way to the clip writing. The last group calls
 * onChordsDetected directly, with no audio or thread, to check clip placement, undo steps and key
 * detection.
 */
#include "detection/audio/AudioAnalyserImpl.h"
#include "tests/detection/BrowseStandIn.h"
#include "tests/detection/DetectionFixture.h"
#include "tests/detection/audio/EngineTestSignals.h"
#include "tests/processor/parameters/AllocationCounter.h"
#include "theory/core/Chord.h"
#include "theory/core/ChordsData.h"

#include <gmock/gmock.h>

#include <chrono>
#include <thread>

namespace Quorel::Testing
{
namespace
{
using Core::Analysis::Testing::SynthChord;
using Core::Analysis::Testing::synthesise;
using ::testing::ElementsAre;

// Each chord is a root and its intervals above that root. With 48 as the base note, {9, {0, 3, 7}}
// gives 48 + 9 + 0, 3 and 7, which are the notes 57, 60 and 64 of the A min clip below.
const std::vector<SynthChord> progression {{0, {0, 4, 7}}, {9, {0, 3, 7}}, {5, {0, 4, 7}}, {7, {0, 4, 7, 10}}};

// D min and G maj. Neither name occurs in the other progression, which has G 7, so the names on
// the track tell which of the two sources was written.
const std::vector<SynthChord> otherProgression {{2, {0, 3, 7}}, {7, {0, 4, 7}}};

/** The detected chords of progression, at octave 2, as the clips hold them. */
const std::vector<PlacedClip> progressionClips {{"C maj", 0.0, 3840.0, {48, 52, 55}},
                                                {"A min", 3840.0, 3840.0, {57, 60, 64}},
                                                {"F maj", 7680.0, 3840.0, {53, 57, 60}},
                                                {"G 7", 11520.0, 3840.0, {55, 59, 62, 65}}};

/** The analyser of the processor, with its deliveries logged and its writing step within reach. */
class LoggingAnalyser : public Core::Analyser::Impl::AudioAnalyser
{
public:
    // One entry for each call of onChordsDetected, with the flag and the number of chords as
    // passed in. Null chords count too, so this can be higher than the number of clips written.
    struct Delivery
    {
        bool replaceAll;
        size_t count;
    };

    // Logs first and then forwards to the real implementation, so a delivery is recorded whether
    // or not it leads to any clip.
    void onChordsDetected (bool replaceAll, const std::vector<ChordPtr>& chords) override
    {
        deliveries.push_back ({replaceAll, chords.size()});
        Core::Analyser::Impl::AudioAnalyser::onChordsDetected (replaceAll, chords);
    }

    std::vector<Delivery> deliveries;
    int filesFinished = 0;

protected:
    // Counts without calling the base class, so whatever the base would do at this point does not
    // happen in these tests.
    void onFileAnalysisFinished() override { ++filesFinished; }
};

/** Waits for the analysis thread, never longer than a generous bound. */
template <typename Condition>
bool waitFor (Condition condition)
{
    // The steady clock keeps the 30 seconds independent of changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);

    // The condition is tested before the deadline, so one that already holds returns at once. It
    // runs again in every round, and some tests rely on that by calling timerCallback inside it.
    while (!condition())
    {
        // Reports the timeout to the caller, which turns it into a test failure with ASSERT_TRUE.
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::yield();
    }

    return true;
}

// Gives each test an analyser bound to the arrangement under test and a temporary folder for sound
// files. The analyser is not prepared here: tests of live input call prepare themselves, because
// the sample rate and block size belong to the case being tested.
class AudioAnalyserTest : public DetectionFixture
{
protected:
    static constexpr double rate = 44100.0;
    static constexpr int blockSize = 512;

    // Well below the sample queue's capacity, so the pace of the thread never drops samples.
    static constexpr int samplesBetweenWaits = 16384;

    AudioAnalyserTest()
    {
        analyser.setArrangement (analysis);

        const auto temporary = juce::File::getSpecialLocation (juce::File::tempDirectory);
        // A name of its own: tests of this fixture run in parallel processes.
        folder = temporary.getChildFile ("audio-analyser-" + juce::Uuid().toString());
        folder.createDirectory();
    }

    ~AudioAnalyserTest() override { folder.deleteRecursively(); }

    /** The host's audio callback, block after block, waiting for the thread now and then as real time
        would; ticks the timer at each wait unless told not to. */
    void feedLive (const std::vector<float>& samples, int samplesPerBlock = blockSize, bool tick = true)
    {
        // One buffer serves all blocks. The AudioBuffer built from it below refers to this memory
        // and does not copy it, so it has to outlive each processBlock call.
        std::vector<float> block ((size_t) samplesPerBlock);
        size_t sinceWait = 0;

        for (size_t start = 0; start < samples.size(); start += (size_t) samplesPerBlock)
        {
            // The last block may be shorter: 1000 samples in blocks of 512 arrive as 512 and then
            // 488.
            const auto count = std::min ((size_t) samplesPerBlock, samples.size() - start);
            std::copy_n (samples.begin() + (std::ptrdiff_t) start, count, block.begin());

            float* channels[] {block.data()};
            analyser.processBlock (juce::AudioBuffer<float> (channels, 1, (int) count));

            // Counts samples and not blocks, so the pause does not depend on the block size:
            // blocks of 512 wait after every 32, blocks of 480 after every 35, at 16800 samples.
            if ((sinceWait += count) >= (size_t) samplesBetweenWaits)
            {
                sinceWait = 0;
                waitForLiveEngine (tick);
            }
        }

        // Covers the samples since the last wait inside the loop. Without it the final chords
        // could still be unanalysed when the test looks at the track.
        waitForLiveEngine (tick);
    }

    void waitForLiveEngine (bool tick)
    {
        // The wait has to come before the tick, so that the timer runs after the queued input was
        // taken in. A failed ASSERT leaves only this function, and the calling test carries on
        // with its own checks.
        ASSERT_TRUE (waitFor ([this] { return analyser.getLiveEngine().getNumPendingSamples() == 0; }));

        if (tick)
            analyser.timerCallback();
    }

    // Only waits and does not tick: a test calls timerCallback afterwards to get the chords
    // written and the end of the file reported.
    void waitForFileAnalysis()
    {
        ASSERT_TRUE (waitFor ([this] { return !analyser.isAnalysingFile(); }));
    }

    void startRecording()
    {
        juce::AudioBuffer<float> silentBlock (1, blockSize);
        // A new AudioBuffer holds undefined samples, so it must be cleared to be silent.
        silentBlock.clear();

        // Recording is switched on before the block is sent, so the analyser has processed one
        // block in that state before the test feeds any chords.
        analyser.setRecording (true);
        analyser.processBlock (silentBlock);
    }

    juce::File writeFile (const juce::String& name, const std::vector<std::vector<float>>& channels)
    {
        const auto file = folder.getChildFile (name);
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void. The file is
        // therefore returned even when writing failed, with the failure already recorded under its
        // name.
        EXPECT_TRUE (Core::Analysis::Testing::writeAudioFile (file, channels, rate)) << name;
        return file;
    }

    std::vector<std::string> chordNamesOnTrack() const
    {
        std::vector<std::string> names;

        for (const auto uid : analysisTrack()->getClipUids())
            names.push_back (analysis->getClip (uid)->getNoteSequence()->getChordName (false));

        return names;
    }

    /** The chords heard live, then a second of silence that ends the last one. */
    static std::vector<float> heard (const std::vector<SynthChord>& chords, double sampleRate = rate)
    {
        auto samples = synthesise (chords, 2.0, sampleRate);
        // Growing the vector appends zeros, sampleRate of them, which is one second. Four chords
        // at 44100 Hz take 352800 samples and become 396900.
        samples.resize (samples.size() + (size_t) sampleRate);
        return samples;
    }

    // Where two passes of the main progression meet, G 7 is followed by C maj, so no chord is next
    // to itself and each pass still counts as four separate chords.
    static std::vector<SynthChord> repeated (const std::vector<SynthChord>& chords, int times)
    {
        std::vector<SynthChord> result;

        for (int i = 0; i < times; ++i)
            result.insert (result.end(), chords.begin(), chords.end());

        return result;
    }

    juce::File folder;
    LoggingAnalyser analyser;
};

//==============================================================================
struct LiveFormat
{
    double rate;
    int blockSize;
};

void PrintTo (const LiveFormat& format, std::ostream* os)
{
    *os << format.rate << " Hz, " << format.blockSize << " samples";
}

// The fixture already derives from the GoogleTest base class, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in that base a second time.
class AudioAnalyserLiveTest : public AudioAnalyserTest, public ::testing::WithParamInterface<LiveFormat>
{
};

TEST_P (AudioAnalyserLiveTest, HeardProgressionBecomesChordClipsInOrder)
{
    const auto format = GetParam();
    analyser.prepare (format.rate, format.blockSize);
    startRecording();

    feedLive (heard (progression, format.rate), format.blockSize);

    // The same clips are expected for every format: their starts and lengths are in track units
    // and do not depend on the sample rate or the block size.
    EXPECT_EQ (clipsOn (*analysis), progressionClips);
    EXPECT_THAT (chordNamesOnTrack(), ElementsAre ("C maj", "A min", "F maj", "G 7"));
}

std::string nameOf (const ::testing::TestParamInfo<LiveFormat>& info)
{
    // GoogleTest allows only letters, digits and underscores here. The cast drops the decimal
    // point, giving for example 44100Hz_512.
    return std::to_string ((int) info.param.rate) + "Hz_" + std::to_string (info.param.blockSize);
}

INSTANTIATE_TEST_SUITE_P (HostFormats, AudioAnalyserLiveTest,
                          ::testing::Values (LiveFormat {44100.0, 512}, LiveFormat {48000.0, 480}), nameOf);

//==============================================================================
TEST_F (AudioAnalyserTest, AudioThreadOnlyCopiesAndNeverStartsTheThread)
{
    std::vector<float> samples ((size_t) blockSize, 0.1f);
    float* channels[] {samples.data()};
    const juce::AudioBuffer<float> mono (channels, 1, blockSize);

    // Starts at a value no count can have, so a run that never stored its result cannot pass for
    // one without allocations.
    long allocations = -1;
    const auto runAudioThread = [&] (int blocks)
    {
        // The counter is created inside the new thread, after the cost of starting it, and read
        // before the thread ends. Joining makes the result visible to the test before it is
        // compared.
        std::thread audioThread (
            [&]
            {
                const ScopedAllocationCounter counter;

                for (int i = 0; i < blocks; ++i)
                    analyser.processBlock (mono);

                allocations = counter.getCount();
            });
        audioThread.join();
    };

    // Blocks before the host prepared playback: recording switched on, the samples queued, the thread
    // not started by them.
    analyser.setRecording (true);
    runAudioThread (8);
    EXPECT_EQ (allocations, 0);
    EXPECT_FALSE (analyser.isThreadRunning());
    EXPECT_EQ (analyser.getLiveEngine().getNumPendingSamples(), 8 * blockSize);

    // Preparing is what starts the thread: it was not running after the eight blocks above,
    // although they left 4096 samples waiting.
    analyser.prepare (rate, blockSize);
    EXPECT_TRUE (analyser.isThreadRunning());
    EXPECT_EQ (analyser.getThreadName(), "ESSENTIA_THREAD");

    // Waking the running thread, with and without a file being analysed.
    runAudioThread (200);
    EXPECT_EQ (allocations, 0);

    // The file is written and requested outside the counted section, so only the processBlock
    // calls are measured.
    analyser.analyseFile (writeFile ("short.wav", {synthesise (progression, 0.5, rate)}));
    runAudioThread (200);
    EXPECT_EQ (allocations, 0);
    waitForFileAnalysis();
}

TEST_F (AudioAnalyserTest, SwitchingDetectionOffAndOnDiscardsUntakenChordsAndKeepsListening)
{
    analyser.prepare (rate, blockSize);
    startRecording();

    // Detected but not yet taken by the timer.
    feedLive (heard (progression), blockSize, false);
    // Nothing is fed between off and on, so it is the switching alone that has to discard the four
    // chords found above.
    analyser.setRecording (false);
    analyser.setRecording (true);
    analyser.timerCallback();
    EXPECT_TRUE (analysis->getClips().empty());

    // Off and on again before the next block leaves detection on.
    feedLive (heard (otherProgression));
    EXPECT_THAT (chordNamesOnTrack(), ElementsAre ("D min", "G maj"));
}

TEST_F (AudioAnalyserTest, ChordsInInputQueuedBeforeSwitchingOffAreNotWritten)
{
    // The blocks come before the thread runs, so their chord is found only after detection was
    // switched off. At 22.05 kHz the chord and the silence that ends it fit the sample queue.
    constexpr double lowRate = 22050.0;
    auto samples = synthesise ({progression.front()}, 1.8, lowRate);
    samples.resize (samples.size() + (size_t) (0.9 * lowRate));
    // Guards the premise of the test, with about 39690 samples of chord and 19845 of silence. If
    // the queue overflowed, the silence that ends the chord would be cut off and the track could
    // stay empty for the wrong reason.
    ASSERT_LT (samples.size(), (size_t) Core::Analysis::AnalysisEngine::sampleQueueSize);

    analyser.setRecording (true);

    for (size_t start = 0; start < samples.size(); start += blockSize)
    {
        float* channels[] {samples.data() + start};
        analyser.processBlock (
            juce::AudioBuffer<float> (channels, 1, (int) std::min ((size_t) blockSize, samples.size() - start)));
    }

    // Must come before prepare, which starts the thread: all the input is then analysed with
    // detection already off.
    analyser.setRecording (false);

    analyser.prepare (lowRate, blockSize);
    waitForLiveEngine (true);
    EXPECT_TRUE (analysis->getClips().empty());
}

TEST_F (AudioAnalyserTest, SensitivityValuesSelectTheirThresholdIndex)
{
    struct Case
    {
        float decibels;
        int index;
    };

    // Values close to a step still select it: -35.95 counts as -36 and 11.91 as 12, while -35.8 is
    // too far off. Anything that matches no step gives 0, the same index as -72.
    constexpr Case cases[] {{-72.0f, 0}, {-60.0f, 1}, {-36.0f, 3}, {-35.95f, 3}, {-12.0f, 5}, {0.0f, 6},
                            {12.0f, 7},  {11.91f, 7}, {-35.8f, 0}, {-30.0f, 0},  {100.0f, 0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.decibels);
        EXPECT_EQ (Core::AudioAnalyser::thresholdIndexForSensitivity (c.decibels), c.index);
    }
}

TEST_F (AudioAnalyserTest, AtTwelveDecibelsLiveDetectionWritesNothing)
{
    analyser.prepare (rate, blockSize);
    analyser.setThresholdIndex (Core::AudioAnalyser::thresholdIndexForSensitivity (12.0f));
    startRecording();

    // Long enough for the silence resets, which must keep the user's index.
    feedLive (heard (repeated (progression, 2)));

    EXPECT_TRUE (analysis->getClips().empty());
    EXPECT_EQ (analyser.getLiveEngine().getThresholdIndex(), 7);
}

//==============================================================================
TEST_F (AudioAnalyserTest, AQueuedFileIsAnalysedWithoutAudioAndReplacesTheTrackOnce)
{
    // Clips of an earlier detection, on the track and off it.
    const auto earlier = makeChordClip (*analysis, {62, 65, 69});
    analysisTrack()->attachClip (earlier->getUid(), 0.0, 3840.0, quiet);
    makeChordClip (*analysis, {64, 67, 71});

    const auto times = 6;
    const auto file = writeFile ("long.wav", {synthesise (repeated (progression, times), 2.0, rate)});

    // No audio block ever comes; the timer runs as the analysis goes, so the chords come in parts.
    analyser.analyseFile (file);

    // The timer runs before the check, so chords found between the two are still undelivered when
    // the loop ends. The extra tick after the loop collects them.
    ASSERT_TRUE (waitFor (
        [this]
        {
            analyser.timerCallback();
            return !analyser.isAnalysingFile();
        }));
    analyser.timerCallback();

    ASSERT_FALSE (analyser.deliveries.empty());
    EXPECT_TRUE (analyser.deliveries.front().replaceAll);
    size_t delivered = 0;

    for (size_t i = 0; i < analyser.deliveries.size(); ++i)
    {
        // Only the first part may replace. If a later one did, it would delete the chords written
        // by the parts before it.
        EXPECT_EQ (analyser.deliveries[i].replaceAll, i == 0) << i;
        delivered += analyser.deliveries[i].count;
    }

    EXPECT_EQ (delivered, progression.size() * times);
    EXPECT_EQ (analyser.filesFinished, 1);

    std::vector<PlacedClip> expected;

    for (int i = 0; i < times; ++i)
        for (auto clip : progressionClips)
        {
            // The loop variable is a copy, so the shared list stays unchanged. Each pass moves by
            // four clips of 3840: the second C maj starts at 15360.
            clip.start += i * 4 * 3840.0;
            expected.push_back (clip);
        }

    EXPECT_EQ (clipsOn (*analysis), expected);
    // Counts all clips of the arrangement and not just those on the track, so the earlier clip
    // that was never attached must be gone as well.
    EXPECT_EQ (analysis->getClips().size(), expected.size());
}

TEST_F (AudioAnalyserTest, AFileAskedForDuringAnotherAnalysisReplacesIt)
{
    // Minutes of audio: its analysis still runs once its first chords have come.
    const auto first = writeFile ("first.wav", {synthesise (repeated (progression, 40), 2.0, rate)});
    const auto second = writeFile ("second.wav", {synthesise (otherProgression, 2.0, rate)});
    const auto tickUntil = [this] (auto condition)
    {
        return waitFor (
            [&]
            {
                analyser.timerCallback();
                return condition();
            });
    };

    analyser.analyseFile (first);
    ASSERT_TRUE (tickUntil ([this] { return !analyser.deliveries.empty(); }));
    ASSERT_TRUE (analyser.isAnalysingFile());

    analyser.analyseFile (second);
    EXPECT_EQ (analyser.getRequestedFile(), second);
    ASSERT_TRUE (tickUntil ([this] { return !analyser.isAnalysingFile(); }));
    analyser.timerCallback();

    EXPECT_EQ (analyser.filesFinished, 1) << "the end of the replaced analysis is not reported";
    EXPECT_EQ (analyser.getLastFileResult(), Core::Analysis::AnalysisEngine::FileResult::finished);
    EXPECT_THAT (chordNamesOnTrack(), ElementsAre ("D min", "G maj")) << "nothing of the first file is left";
    // The second file starts from the beginning of the track and is not appended after the clips
    // the first one had already written.
    EXPECT_EQ (analysisTrack()->getClipStart (analysisTrack()->getClipUids().front()), 0.0);

    // Stopped without a file after it: what it delivered stays, and its end is reported.
    analyser.analyseFile (first);
    // The track still holds D min and G maj at this point. C maj in front shows that the new
    // analysis has made its replacing delivery, so there is something to keep when it is stopped.
    ASSERT_TRUE (tickUntil (
        [this]
        {
            const auto names = chordNamesOnTrack();
            return !names.empty() && names.front() == "C maj";
        }));
    analyser.stopFileAnalysis();
    ASSERT_TRUE (tickUntil ([this] { return !analyser.isAnalysingFile(); }));
    analyser.timerCallback();
    EXPECT_EQ (analyser.filesFinished, 2);
    EXPECT_EQ (analyser.getLastFileResult(), Core::Analysis::AnalysisEngine::FileResult::stopped);
    EXPECT_EQ (analyser.getRequestedFile(), juce::File());
    EXPECT_LT (analysisTrack()->getClipUids().size(), progression.size() * 40);
}

TEST_F (AudioAnalyserTest, FilesWithoutChordsEndAndLeaveTheTrackAlone)
{
    const auto samples = synthesise (progression, 2.0, rate);
    const auto garbage = folder.getChildFile ("garbage.wav");
    ASSERT_TRUE (garbage.replaceWithText ("this is not a sound"));

    const auto kept = makeChordClip (*analysis, {60, 64, 67});
    analysisTrack()->attachClip (kept->getUid(), 0.0, 3840.0, quiet);

    // Unreadable content, a file that does not exist, a directory, and a proper sound file with
    // three channels. The last can be opened, so it must not be reported as unreadable, yet it
    // gives no chords either.
    const juce::File files[] {garbage, folder.getChildFile ("missing.flac"), folder,
                              writeFile ("three.wav", {samples, samples, samples})};
    auto finished = 0;

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        analyser.analyseFile (file);
        waitForFileAnalysis();
        analyser.timerCallback();

        EXPECT_EQ (analyser.filesFinished, ++finished);
        EXPECT_EQ (analyser.getLastFileResult() == Core::Analysis::AnalysisEngine::FileResult::unreadable,
                   file.getFileExtension() != ".wav" || file == garbage)
            << "a file no reader takes is told apart from one that holds no chords";
        // The log is never cleared, so this covers all files so far. Even an empty replacing
        // delivery would show up here, and it would have removed the kept clip.
        EXPECT_TRUE (analyser.deliveries.empty());
        EXPECT_EQ (analysisTrack()->getClipUids(), std::vector<unsigned int> {kept->getUid()});
    }

    // The thread is still there for the next file.
    analyser.analyseFile (writeFile ("readable.wav", {samples}));
    waitForFileAnalysis();
    analyser.timerCallback();
    EXPECT_EQ (clipsOn (*analysis), progressionClips);
}

TEST_F (AudioAnalyserTest, LiveChordsTakenWithFileChordsAreDropped)
{
    analyser.prepare (rate, blockSize);
    startRecording();

    // Fed without a tick, so D min and G maj are still waiting when the file's chords arrive.
    feedLive (heard (otherProgression), blockSize, false);
    analyser.analyseFile (writeFile ("progression.wav", {synthesise (progression, 2.0, rate)}));
    waitForFileAnalysis();

    // The first tick finds live and file chords together. The second shows that the live ones were
    // dropped and not merely put off, as there is still a single delivery afterwards.
    analyser.timerCallback();
    analyser.timerCallback();

    EXPECT_EQ (clipsOn (*analysis), progressionClips);
    ASSERT_EQ (analyser.deliveries.size(), 1u);

    // The input is analysed again once the file is done.
    feedLive (heard (otherProgression));
    EXPECT_THAT (chordNamesOnTrack(), ElementsAre ("C maj", "A min", "F maj", "G 7", "D min", "G maj"));
}

TEST_F (AudioAnalyserTest, AskingTheThreadToExitStopsAFileReadAtItsNextBlock)
{
    const auto times = 4;
    const auto file = writeFile ("very-long.wav", {synthesise (repeated (progression, times), 2.0, rate)});

    analyser.analyseFile (file);
    analyser.signalThreadShouldExit();
    ASSERT_TRUE (analyser.waitForThreadToExit (30000));

    // Stopped long before the end, with the end of the analysis still raised.
    analyser.timerCallback();
    size_t delivered = 0;

    for (const auto& delivery : analyser.deliveries)
        delivered += delivery.count;

    // The file holds 16 chords, so fewer than 8 may have arrived.
    EXPECT_LT (delivered, progression.size() * times / 2);
    EXPECT_EQ (analyser.filesFinished, 1);
    EXPECT_FALSE (analyser.isAnalysingFile());
}

TEST_F (AudioAnalyserTest, DestroyedWhileAnalysingAFile)
{
    const auto file = writeFile ("long.wav", {synthesise (repeated (progression, 4), 2.0, rate)});
    // A separate analyser, so that it can be destroyed in the middle of the test while its thread
    // may be busy with the file. Its timer callback is never called here, and no clip may appear.
    auto transient = std::make_unique<LoggingAnalyser>();
    transient->setArrangement (analysis);
    transient->prepare (rate, blockSize);
    transient->setRecording (true);
    transient->analyseFile (file);
    transient.reset();

    EXPECT_TRUE (analysis->getClips().empty());
}

//==============================================================================
class ChordClipWritingTest : public AudioAnalyserTest
{
protected:
    static std::shared_ptr<Core::MusicTheory::Chord> chordOf (const std::vector<int>& notes)
    {
        return Core::MusicTheory::ChordsData::getInstance()->getChordForMidiNotes (notes);
    }
};

TEST_F (ChordClipWritingTest, NewestChordCountsForKeyDetectionAsSoonAsItIsPlaced)
{
    BrowseStandIn browse (undoManager);
    // Holds the address of browse and is declared after it, so it is destroyed first.
    Suggest::AutoDetectMode keyDetection (analysis, &browse, &undoManager);
    keyDetection.setAttachOnly (true);
    keyDetection.setEnabled (true);
    runMessageLoop();

    analyser.onChordsDetected (false, {chordOf ({57, 60, 64})});
    // Runs a pending update at once and does nothing if none is pending, so the checks below also
    // prove that placing the clip triggered one.
    keyDetection.handleUpdateNowIfNeeded();
    ASSERT_NE (browse.analyseResults, nullptr);
    ASSERT_FALSE (browse.analyseResults->empty());
    ASSERT_EQ (browse.analyseResults->front().getRecordedData()->chords.size(), 1u);
    EXPECT_EQ (browse.analyseResults->front().getRecordedData()->chords.front()->getMidiNotes().front(), 57);

    analyser.onChordsDetected (false, {chordOf ({50, 53, 57})});
    keyDetection.handleUpdateNowIfNeeded();
    const auto& chords = browse.analyseResults->front().getRecordedData()->chords;
    ASSERT_EQ (chords.size(), 2u);
    EXPECT_EQ (chords.back()->getMidiNotes().front(), 50);
}

TEST_F (ChordClipWritingTest, ClipsFollowTheTrackContentAfterAChordLengthChange)
{
    // The null entry is skipped and leaves no gap: A min starts at 3840, right where C maj ends.
    analyser.onChordsDetected (false, {chordOf ({48, 52, 55}), nullptr, chordOf ({57, 60, 64})});
    // Applies to later clips only. F maj starts at 7680, the end of the existing content, and is
    // 1920 long, half of the clips before it.
    analyser.setChordLength (2.0f);
    analyser.onChordsDetected (false, {chordOf ({53, 57, 60})});

    EXPECT_THAT (clipsOn (*analysis), ElementsAre (PlacedClip {"C maj", 0.0, 3840.0, {48, 52, 55}},
                                                   PlacedClip {"A min", 3840.0, 3840.0, {57, 60, 64}},
                                                   PlacedClip {"F maj", 7680.0, 1920.0, {53, 57, 60}}));

    // A replacing delivery removes every clip of the arrangement, on another track as well.
    const auto otherTrack = analysis->getTrack (analysis->createTrack ({false, "other", {}, false}, quiet));
    const auto elsewhere = makeChordClip (*analysis, {62, 65, 69});
    otherTrack->attachClip (elsewhere->getUid(), 0.0, 960.0, quiet);

    analyser.onChordsDetected (true, {chordOf ({55, 59, 62})});
    EXPECT_THAT (clipsOn (*analysis), ElementsAre (PlacedClip {"G maj", 0.0, 1920.0, {55, 59, 62}}));
    EXPECT_EQ (analysis->getClips().size(), 1u);
    EXPECT_TRUE (otherTrack->getClipUids().empty());
}

TEST_F (ChordClipWritingTest, EachEditIsItsOwnUndoStep)
{
    analyser.onChordsDetected (false, {chordOf ({48, 52, 55})});

    EXPECT_FALSE (undoManager.getOpenTransaction().has_value());
    // Newest first: the clip is created, given its chord and then attached. A single undo
    // therefore only takes it off the track, and undoing the rest removes the clip itself.
    EXPECT_EQ (undoManager.getUndoDescriptions(),
               juce::StringArray ("Track::attachClip", "NoteSequence::setChord", "Arrangement::createClip"));

    undoManager.undo();
    EXPECT_TRUE (analysisTrack()->getClipUids().empty());

    while (undoManager.canUndo())
        undoManager.undo();

    EXPECT_TRUE (analysis->getClips().empty());

    while (undoManager.canRedo())
        undoManager.redo();

    EXPECT_EQ (clipsOn (*analysis), std::vector<PlacedClip> {progressionClips.front()});
}

TEST_F (ChordClipWritingTest, WritesNothingWithoutATarget)
{
    // With no arrangement set, even a replacing delivery has to return without touching anything.
    analyser.setArrangement ({});
    analyser.onChordsDetected (true, {chordOf ({48, 52, 55})});

    // This arrangement gets no track from the test, so there is nowhere to attach a clip. None may
    // be created either, or it would stay behind unattached.
    const auto bare = project.createArrangement ({"", "bare", true, true}, quiet);
    analyser.setArrangement (bare);
    analyser.onChordsDetected (false, {chordOf ({48, 52, 55})});

    EXPECT_TRUE (analysis->getClips().empty());
    EXPECT_TRUE (bare->getClips().empty());
}

} // namespace
} // namespace Quorel::Testing
