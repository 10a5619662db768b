#pragma once

#include "detection/analysis/ChromaChain.h"
#include "detection/analysis/SampleRingBuffer.h"
#include "detection/audio/ChordDecider.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Quorel::Core::Analysis
{
/**
    Turns mono audio into a stream of detected chords: the chroma chain cuts the audio into frames, tests
    each for silence and computes its treble and bass chroma; the chord decider names the chords.

    One engine is fed live from the audio input (live = true), another one from audio files. They differ in
    how they choose the silence threshold: the live engine keeps the one the user chose, while the file
    engine starts every file at defaultThresholdIndex and adapts it as it goes.

    One step analyses at most one frame, so what an engine detects depends only on the samples it was
    given, never on how they were split into blocks or when the steps ran.

    Threads:
    - the audio thread only calls writeFromAudioThread and requestReset (lock-free, no allocation);
    - the analysis thread runs step, pushSamples, analyseFile and flushPending;
    - the message thread runs prepare and reset, and is the one reader of takeResults.
    Everything except the atomics and the two lock-free queues is guarded by the engine lock, which the
    audio thread never takes.
*/
class AnalysisEngine
{
public:
    using ChordPtr = std::shared_ptr<MusicTheory::Chord>;

    /** Samples each engine's queue holds. */
    static constexpr int sampleQueueSize = 65536;
    static constexpr int resultQueueSize = 1024;
    static constexpr int fileBlockSize = 1024;

    /** The most samples at the analysis rate a file is analysed for, a byte of the file: the work is in
        proportion to them, and a file at a low rate is converted up by as much as 256 times. A WAV holds
        at most one a byte at the analysis rate and a compressed file of any real encoder a few dozen (an
        MP3 of 8 kbit/s at 8 kHz: 44), while constant FLAC frames hold thousands of their own samples a
        byte: at 173 Hz, more than a million at the analysis rate. */
    static constexpr juce::int64 maxAnalysisSamplesPerByte = 256;

    /** Digital silence this long, once a file's input is used up, ends its analysis: after a few
        silent frames the analysis emits nothing more, however long the silence goes on. */
    static constexpr double trailingSilenceSeconds = 4.0;

    /** Samples moved from the sample queue to the chain at a time. */
    static constexpr int takeInChunkSize = 4096;

    /** Thresholds 0 to 6 are SilenceDetector's -10 to -130 dB; any other index makes every frame silent. */
    static constexpr int defaultThresholdIndex = 4;
    static constexpr int numThresholds = Dsp::SilenceDetector::numThresholds;

    /** More silent frames than this since the last reset end the chord being confirmed. */
    static constexpr int maxSilentSteps = 8;

    /** The file engine lowers its threshold after more silent frames in a row than this... */
    static constexpr int maxSilentRun = 20;

    /** ...and, after more sounding frames in a row than this, raises it again, never past
        defaultThresholdIndex. */
    static constexpr int maxSoundRun = 30;

    /** How a file analysis ended. */
    enum class FileResult
    {
        finished,   // read to the end; its chords are in the result queue
        unreadable, // no registered format reads the file, or reading failed
        stopped     // asked to stop, or the engine was deactivated, before the end
    };

    explicit AnalysisEngine (bool live);
    ~AnalysisEngine();

    bool isLive() const noexcept { return live; }

    /** Sets the input rate (the block size is not needed; the file analysis passes -1) and asks for a reset
        at the next step. Ignored while inactive. */
    void prepare (double sampleRate, int blockSize);

    /** Analysis thread: adds samples to the chain's input; infinities and NaNs count as 0. What does not fit
        is dropped: the live engine's input holds a full sample queue, the file engine's one block of
        fileBlockSize samples, so push a block and step until the input runs out before the next. Ignored
        while inactive. */
    void pushSamples (const float* samples, int count);

    /** Analysis thread: takes in the sample queue, as far as the chain's input has room, and analyses at most
        one frame. Returns true when a frame was analysed, so that the caller steps again at once, and false
        when the input ran out. */
    bool step();

    /** Resets the chord history, and optionally the input (networkA), the pending and last emitted chords
        (results) and the silence state with the threshold index (silenceState). The chroma stores are
        always emptied. Ignored while inactive. */
    void reset (bool networkA, bool results, bool silenceState);

    /** Message thread (the one reader): every chord emitted since the last call, in order. */
    std::vector<ChordPtr> takeResults();

    /** Emits the chord still being confirmed, if any. */
    void flushPending();

    /** Analyses an audio file from start to end on the calling thread (the analysis thread): the engine is
        reset, prepared for the file's rate and fed in blocks of fileBlockSize samples, a stereo file as the
        mean of its channels; files with more channels give nothing. The chord still pending at the end is
        emitted. shouldStop is asked before every block; when it returns true, or when the engine is
        deactivated, reading stops at once. */
    FileResult analyseFile (const juce::File& file, const std::function<bool()>& shouldStop = {});

    /** The same for an open reader. The length its header claims is held to what the reader's input can
        hold (see playableLength); a read that fails ends the file, and so does trailingSilenceSeconds of
        digital silence once the input is used up. */
    FileResult analyseReader (juce::AudioFormatReader& reader, const std::function<bool()>& shouldStop = {});

    /** A reader for the file in any format analyseFile reads (WAV, AIFF, FLAC, Ogg Vorbis, MP3), or null
        (logged) when no reader takes it, a chunk claims more than the file holds, or the header names no
        channels or a sample size its reader does not decode. The reader sees no metadata chunk (see
        AudioFileChunkCheck::openForReaders). */
    static std::unique_ptr<juce::AudioFormatReader> createReaderFor (const juce::File& file);

    /** The reader's length in sample frames, held to what its input's size can hold (the bytes over the
        bytes per frame for WAV and AIFF) and to the frames that come to maxAnalysisSamplesPerByte a byte
        at the analysis rate; 0 for a rate that is not positive. */
    static juce::int64 playableLength (const juce::AudioFormatReader& reader) noexcept;

    /** Audio thread: copies mono samples into the sample queue without locking or allocating; returns how
        many found room (the rest are dropped). */
    int writeFromAudioThread (const float* samples, int count) noexcept { return sampleQueue.write (samples, count); }

    /** Any thread: the next step starts a new detection (pending and last chords and silence state
        dropped). */
    void requestReset() noexcept { resetRequested.store (true); }

    /** Selects the silence threshold. The live engine returns to this index after every reset; the file
        engine starts every reset at defaultThresholdIndex and adapts from there. */
    void setThresholdIndex (int index) noexcept;

    /** The threshold index in use. */
    int getThresholdIndex() const noexcept { return thresholdIndex.load(); }

    void setActive (bool shouldBeActive) noexcept { active.store (shouldBeActive); }
    bool isActive() const noexcept { return active.load(); }

    /** Chroma vectors held for the next decision (never more than ChordDecider::minVectors). */
    int getNumStoredVectors() const;

    /** Samples waiting in the sample queue and the chain's input. */
    int getNumPendingSamples() const;

private:
    void takeInSampleQueue();
    bool isSilentStep (const Dsp::SilenceDetector::Flags& flags);
    void addToResults (ChordPtr chord);
    int indexAfterReset() const noexcept { return live ? userThresholdIndex.load() : defaultThresholdIndex; }

    const bool live;

    std::atomic<int> thresholdIndex {defaultThresholdIndex};
    std::atomic<int> userThresholdIndex {defaultThresholdIndex};
    std::atomic<bool> active {false};
    std::atomic<bool> resetRequested {false};

    Dsp::SampleRingBuffer sampleQueue;

    juce::AbstractFifo resultFifo {resultQueueSize};
    std::vector<ChordPtr> resultSlots;

    mutable std::recursive_mutex lock;

    std::vector<float> scratch;
    Dsp::ChromaChain chain;
    Dsp::ChromaFrame frame;
    ChordDecider decider;

    int silentSteps = 0;
    int silentRun = 0;
    int soundRun = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnalysisEngine)
};

} // namespace Quorel::Core::Analysis
