/*
 * Turns samples of any rate into overlapping analysis frames, pulled by the consumer. nextFrame
 * moves data from the ring buffer through chunk, resampler and converted into the splitter, and
 * stops as soon as one frame is complete.
 */
#include "detection/analysis/AnalysisFrameSource.h"

#include <cmath>

namespace Quorel::Core::Analysis::Dsp
{
AnalysisFrameSource::AnalysisFrameSource (int capacity) : input (capacity), chunk ((size_t) inputChunkSize)
{
    prepare (analysisSampleRate);
}

bool AnalysisFrameSource::prepare (double inputSampleRate)
{
    const auto ok = resampler.prepare (inputSampleRate, analysisSampleRate, inputChunkSize);

    // Grows here so that nextFrame never has to allocate.
    if (ok && (size_t) resampler.getMaxOutputBlock() > converted.size())
        converted.resize ((size_t) resampler.getMaxOutputBlock());

    reset();
    return ok;
}

void AnalysisFrameSource::reset() noexcept
{
    input.discardAll();
    resampler.reset();
    splitter.reset();
    convertedCount = 0;
    convertedUsed = 0;
    frameHandedOut = false;
    silenceFlags = {};
}

bool AnalysisFrameSource::nextFrame() noexcept
{
    if (!isPrepared())
        return false;

    // The step past the last frame waits until now, so that getFrame stays valid between calls.
    if (frameHandedOut)
    {
        splitter.advance();
        frameHandedOut = false;
    }

    while (!splitter.isFrameReady())
    {
        if (convertedUsed < convertedCount)
        {
            // The splitter may take only part; convertedUsed keeps the rest for the next frame.
            convertedUsed += splitter.push (converted.data() + convertedUsed, convertedCount - convertedUsed);
            continue;
        }

        const auto count = input.read (chunk.data(), inputChunkSize);

        if (count == 0)
            return false;

        // Done before resampling, as interpolation would spread a NaN to neighbouring output
        // samples.
        for (int i = 0; i < count; ++i)
            if (!std::isfinite (chunk[(size_t) i]))
                chunk[(size_t) i] = 0.0f;

        convertedCount = resampler.process (chunk.data(), count, converted.data());
        convertedUsed = 0;
    }

    silenceFlags = silenceDetector.measure (splitter.getFrame(), frameSize);
    frameHandedOut = true;
    return true;
}

} // namespace Quorel::Core::Analysis::Dsp
