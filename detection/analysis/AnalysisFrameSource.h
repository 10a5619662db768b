#pragma once

#include "detection/analysis/FrameSplitter.h"
#include "detection/analysis/LinearResampler.h"
#include "detection/analysis/SampleRingBuffer.h"
#include "detection/analysis/SilenceDetector.h"

#include <vector>

namespace Quorel::Core::Analysis::Dsp
{
/**
    The input half of the analysis: mono samples at any rate go into a ring buffer, are converted to the
    analysis rate by linear interpolation and cut into frames of 4,096 samples every 2,048 samples (the first
    centred on the first sample); each frame comes with its silence flags.

    Threads: write is the producer side and may run on the audio thread while the consumer thread calls
    nextFrame. Everything else belongs to the consumer, or to a thread that the consumer's owner has
    serialised with it.

    One call of nextFrame hands out at most one frame. It reads the ring buffer in chunks of at most
    inputChunkSize samples and only as far as the next frame needs, so the frames depend on the samples
    alone, never on how writes and reads interleave.
*/
class AnalysisFrameSource
{
public:
    static constexpr double analysisSampleRate = 44100.0;
    static constexpr int frameSize = 4096;
    static constexpr int hopSize = 2048;
    static constexpr int inputChunkSize = 1024;

    /** Input that waits for nextFrame: about 1.5 s at 44.1 kHz. */
    static constexpr int defaultCapacity = 1 << 16;

    /** Ready for input at the analysis rate. The ring buffer holds capacity samples. */
    explicit AnalysisFrameSource (int capacity = defaultCapacity);

    /** Sets the input rate, drops every pending sample and starts the stream anew. Returns false for a
        rate that cannot be converted; no frames come out then until a later call succeeds. */
    bool prepare (double inputSampleRate);

    bool isPrepared() const noexcept { return resampler.isPrepared(); }

    /** Producer side; never allocates, locks or waits. Returns how many samples found room (the rest are
        dropped). */
    int write (const float* samples, int count) noexcept { return input.write (samples, count); }

    /** Samples written and not yet taken in by nextFrame. */
    int getNumPendingSamples() const noexcept { return input.getNumReady(); }

    /** Room for write; exact on the producer side. */
    int getFreeSpace() const noexcept { return input.getFreeSpace(); }

    /** Moves on to the next frame when the pending input completes it. Returns false, leaving the
        unfinished frame for later, when the input runs out first. Infinities and NaNs count as 0. */
    bool nextFrame() noexcept;

    /** The frame of the last successful nextFrame, frameSize samples at the analysis rate. */
    const float* getFrame() const noexcept { return splitter.getFrame(); }

    /** The silence flags of that frame. */
    const SilenceDetector::Flags& getSilenceFlags() const noexcept { return silenceFlags; }

    /** Drops every pending sample and starts the stream anew at the same input rate. */
    void reset() noexcept;

private:
    SampleRingBuffer input;
    LinearResampler resampler;
    FrameSplitter splitter {frameSize, hopSize};
    SilenceDetector silenceDetector;

    std::vector<float> chunk;
    std::vector<float> converted;
    int convertedCount = 0;
    int convertedUsed = 0;
    bool frameHandedOut = false;
    SilenceDetector::Flags silenceFlags {};
};

} // namespace Quorel::Core::Analysis::Dsp
