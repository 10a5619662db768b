#include "detection/audio/AnalysisEngine.h"

#include "detection/audio/AudioFileChunkCheck.h"
#include "detection/audio/Mpg123AudioFormat.h"

#include <algorithm>

namespace Quorel::Core::Analysis
{
namespace
{
bool isUncompressed (const juce::AudioFormatReader& reader)
{
    const auto name = reader.getFormatName();
    return name == "WAV file" || name == "AIFF file";
}

/** The framework's WAV and AIFF readers decode 8, 16, 24 and 32-bit integers and 32-bit floats. They
    leave other sizes undecoded, and read in whole frames of a buffer of 5,760 bytes: a frame larger than
    that (an AIFF header may name 65,535 bits a sample) never moves the read on. */
bool decodesSampleSize (const juce::AudioFormatReader& reader)
{
    const auto bits = reader.bitsPerSample;

    if (reader.usesFloatingPointData)
        return bits == 32;

    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}
} // namespace

AnalysisEngine::AnalysisEngine (bool isLiveEngine) :
    live (isLiveEngine), sampleQueue (sampleQueueSize), resultSlots ((size_t) resultQueueSize),
    scratch ((size_t) takeInChunkSize), chain (isLiveEngine ? sampleQueueSize : fileBlockSize),
    decider ([this] (ChordPtr chord) { addToResults (std::move (chord)); })
{
    active.store (true);
}

AnalysisEngine::~AnalysisEngine() = default;

void AnalysisEngine::prepare (double sampleRate, int /*blockSize*/)
{
    const std::scoped_lock guard (lock);

    if (!active.load())
        return;

    requestReset();
    chain.prepare (sampleRate);
}

void AnalysisEngine::pushSamples (const float* samples, int count)
{
    const std::scoped_lock guard (lock);

    if (active.load() && samples != nullptr && count > 0)
        chain.write (samples, count);
}

bool AnalysisEngine::step()
{
    const std::scoped_lock guard (lock);

    if (resetRequested.exchange (false))
        reset (false, true, true);

    takeInSampleQueue();

    if (!active.load() || !chain.process (frame))
        return false;

    if (isSilentStep (frame.silent))
        return true;

    decider.addFrame (frame.treble, frame.bass);
    return true;
}

void AnalysisEngine::takeInSampleQueue()
{
    // Only as much as the chain has room for: the rest waits in the sample queue, which is where the
    // live input is dropped when the analysis falls behind.
    for (;;)
    {
        const auto room = std::min ((int) scratch.size(), chain.getFreeSpace());
        const auto count = sampleQueue.read (scratch.data(), room);

        if (count == 0)
            return;

        pushSamples (scratch.data(), count);
    }
}

bool AnalysisEngine::isSilentStep (const Dsp::SilenceDetector::Flags& flags)
{
    const auto index = thresholdIndex.load();
    const auto silent = index < 0 || index >= numThresholds || flags[(size_t) index];

    if (!live)
    {
        // Long quiet stretches make the file engine more sensitive; long sounding ones take it back, but
        // never past the threshold it started from: above it, held notes of an ordinary file would soon
        // count as silence, and each such silence would end the chord and write it again.
        if (silent)
        {
            soundRun = 0;

            if (++silentRun > maxSilentRun)
            {
                thresholdIndex.store (std::min (index + 1, numThresholds - 1));
                silentRun = 0;
            }
        }
        else
        {
            silentRun = 0;

            if (++soundRun > maxSoundRun)
            {
                thresholdIndex.store (std::max (index - 1, std::min (index, defaultThresholdIndex)));
                soundRun = 0;
            }
        }
    }

    // Counted since the last reset, not only in a row: a chord broken up by gaps ends as well.
    if (silent && ++silentSteps > maxSilentSteps)
    {
        if (decider.getHistoryCount() >= 1)
            decider.flushPending();

        reset (false, false, true);
        decider.clearChords();
        silentSteps = 0;
    }

    return silent;
}

void AnalysisEngine::reset (bool networkA, bool results, bool silenceState)
{
    const std::scoped_lock guard (lock);

    if (!active.load())
        return;

    decider.clearHistory();

    if (results)
        decider.clearChords();

    if (silenceState)
    {
        silentRun = 0;
        soundRun = 0;
        silentSteps = 0;
        thresholdIndex.store (indexAfterReset());
    }

    if (networkA)
        chain.reset();

    decider.clearStores();
}

void AnalysisEngine::setThresholdIndex (int index) noexcept
{
    userThresholdIndex.store (index);
    thresholdIndex.store (index);
}

void AnalysisEngine::flushPending()
{
    const std::scoped_lock guard (lock);
    decider.flushPending();
}

void AnalysisEngine::addToResults (ChordPtr chord)
{
    // Only the analysis thread writes, under the engine lock; a full queue drops the chord.
    const auto scope = resultFifo.write (1);

    if (scope.blockSize1 > 0)
        resultSlots[(size_t) scope.startIndex1] = std::move (chord);
    else if (scope.blockSize2 > 0)
        resultSlots[(size_t) scope.startIndex2] = std::move (chord);
}

std::vector<AnalysisEngine::ChordPtr> AnalysisEngine::takeResults()
{
    std::vector<ChordPtr> results;
    const auto scope = resultFifo.read (resultFifo.getNumReady());
    results.reserve ((size_t) (scope.blockSize1 + scope.blockSize2));

    scope.forEach ([this, &results] (int index) { results.push_back (std::move (resultSlots[(size_t) index])); });
    return results;
}

AnalysisEngine::FileResult AnalysisEngine::analyseFile (const juce::File& file, const std::function<bool()>& shouldStop)
{
    reset (true, true, true);

    const auto reader = createReaderFor (file);

    if (reader == nullptr)
        return FileResult::unreadable;

    return analyseReader (*reader, shouldStop);
}

std::unique_ptr<juce::AudioFormatReader> AnalysisEngine::createReaderFor (const juce::File& file)
{
    // The framework's own MP3 decoder writes past its arrays on damaged files; libmpg123 reads them.
    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
    formats.registerFormat (new juce::OggVorbisAudioFormat(), false);
    formats.registerFormat (new Mpg123AudioFormat(), false);

    // Checked before any reader sees the file: they allocate metadata at the size its header claims,
    // and read the text of metadata chunks past its end.
    if (!AudioFileChunkCheck::isAcceptable (file))
    {
        juce::Logger::writeToLog (file.getFullPathName() + ": a chunk claims more than the file holds; not analysed");
        return nullptr;
    }

    auto reader = AudioFileChunkCheck::createReaderFor (formats, file);

    // A header that names no sample size or no channels makes the framework's readers divide by
    // the zero-sized frame.
    if (reader != nullptr && (reader->bitsPerSample == 0 || reader->numChannels == 0))
    {
        juce::Logger::writeToLog (file.getFullPathName()
                                  + ": the header names no sample size or no channels; not analysed");
        return nullptr;
    }

    if (reader != nullptr && isUncompressed (*reader) && !decodesSampleSize (*reader))
    {
        juce::Logger::writeToLog (file.getFullPathName() + ": samples of " + juce::String (reader->bitsPerSample)
                                  + " bits cannot be decoded; not analysed");
        return nullptr;
    }

    return reader;
}

AnalysisEngine::FileResult AnalysisEngine::analyseReader (juce::AudioFormatReader& reader,
                                                          const std::function<bool()>& shouldStop)
{
    const auto mustStop = [this, &shouldStop] { return !active.load() || (shouldStop && shouldStop()); };

    if (mustStop())
        return FileResult::stopped;

    reset (true, true, true);
    prepare (reader.sampleRate, -1);

    const auto numChannels = (int) reader.numChannels;
    const auto length = playableLength (reader);

    try
    {
        if (numChannels == 1 || numChannels == 2)
        {
            juce::AudioBuffer<float> block (numChannels, fileBlockSize);

            // A compressed reader gives silence from the end of its data up to the length the header
            // claims. Once the input is used up, silence longer than any the analysis reacts to ends
            // the file, so the work stays in proportion to the bytes that hold sound.
            const auto maxTrailingSilence = (juce::int64) (trailingSilenceSeconds * reader.sampleRate);
            juce::int64 silenceAfterInput = 0;

            // The block that starts exactly at the end is read too; the reader fills it with silence.
            for (juce::int64 position = 0; position <= length; position += fileBlockSize)
            {
                if (mustStop())
                    return FileResult::stopped;

                // A read that fails ends the file there, as its end would.
                if (!reader.read (block.getArrayOfWritePointers(), numChannels, position, fileBlockSize))
                    break;

                const auto inputUsedUp = reader.input == nullptr || reader.input->isExhausted();
                silenceAfterInput = inputUsedUp && block.getMagnitude (0, fileBlockSize) == 0.0f
                                        ? silenceAfterInput + fileBlockSize
                                        : 0;
                if (silenceAfterInput > maxTrailingSilence)
                    break;

                if (numChannels == 2)
                {
                    block.addFrom (0, 0, block, 1, 0, fileBlockSize);
                    block.applyGain (0, 0, fileBlockSize, 0.5f);
                }

                pushSamples (block.getReadPointer (0), fileBlockSize);

                // At input rates below half the analysis rate one block can complete more than one frame.
                while (step())
                {
                }
            }
        }
    }
    catch (const std::exception&)
    {
        return FileResult::unreadable;
    }

    flushPending();
    return FileResult::finished;
}

juce::int64 AnalysisEngine::playableLength (const juce::AudioFormatReader& reader) noexcept
{
    const auto claimed = juce::jmax<juce::int64> (0, reader.lengthInSamples);

    if (reader.input == nullptr || reader.numChannels == 0)
        return claimed;

    if (!(reader.sampleRate > 0.0))
        return 0;

    const auto bytes = reader.input->getTotalLength();
    if (bytes < 0)
        return claimed;

    auto length = claimed;

    // The framework's WAV and AIFF readers take the length from the header, whatever the file holds.
    if (isUncompressed (reader))
    {
        const auto bytesPerFrame =
            (juce::int64) reader.numChannels * juce::jmax<juce::int64> (1, (reader.bitsPerSample + 7) / 8);
        length = juce::jmin (length, bytes / bytesPerFrame);
    }

    // Counted after the conversion to the analysis rate, since that is what the work follows.
    const auto maxFrames = (double) bytes * (double) maxAnalysisSamplesPerByte * reader.sampleRate
                           / Dsp::AnalysisFrameSource::analysisSampleRate;

    return maxFrames < (double) length ? (juce::int64) maxFrames : length;
}

int AnalysisEngine::getNumStoredVectors() const
{
    const std::scoped_lock guard (lock);
    return decider.getNumStoredVectors();
}

int AnalysisEngine::getNumPendingSamples() const
{
    const std::scoped_lock guard (lock);
    return sampleQueue.getNumReady() + chain.getNumPendingSamples();
}

} // namespace Quorel::Core::Analysis
