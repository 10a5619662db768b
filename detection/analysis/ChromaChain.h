#pragma once

#include "detection/analysis/AnalysisFrameSource.h"
#include "detection/analysis/ChromaFrameAnalyser.h"

namespace Quorel::Core::Analysis::Dsp
{
/** What the chain yields for one frame. */
struct ChromaFrame
{
    /** Treble pitch class profile, 110 to 1,760 Hz; bin 0 is A. */
    PitchClassVector treble {};

    /** Bass pitch class profile, 27 to 227 Hz, weak bins suppressed; bin 0 is A. */
    PitchClassVector bass {};

    /** silent[i]: the frame is silent for silence threshold i (SilenceDetector). */
    SilenceDetector::Flags silent {};
};

/**
    The whole streaming chroma analysis: mono input at any sample rate in, one ChromaFrame per analysis
    frame out (4,096 samples at 44.1 kHz every 2,048 samples, the first centred on the first input sample).

    One step, process, yields at most one frame: it takes in input only until the next frame is complete,
    then analyses that frame. A caller drains the chain with while (chain.process (frame)) { ... }. Because
    a step never takes more than one frame's worth, the sequence of frames is the same however the audio
    was split into writes and however the steps fell between them.

    Threads: write is the producer side (the audio thread: it only copies into the preallocated ring
    buffer). prepare, process and reset run on one consumer thread, or are serialised by their caller.
*/
class ChromaChain
{
public:
    static constexpr double analysisSampleRate = AnalysisFrameSource::analysisSampleRate;
    static constexpr int frameSize = AnalysisFrameSource::frameSize;
    static constexpr int hopSize = AnalysisFrameSource::hopSize;

    /** Ready for input at 44.1 kHz; the ring buffer holds inputCapacity samples. */
    explicit ChromaChain (int inputCapacity = AnalysisFrameSource::defaultCapacity);

    /** Sets the input rate and starts anew (pending input is dropped). False for a rate that cannot be
        converted; process then yields nothing until a later prepare succeeds. */
    bool prepare (double inputSampleRate) { return source.prepare (inputSampleRate); }

    bool isPrepared() const noexcept { return source.isPrepared(); }

    /** Producer side: copies mono samples into the ring buffer and returns how many found room. */
    int write (const float* samples, int count) noexcept { return source.write (samples, count); }

    /** Input written and not yet taken in by a step. */
    int getNumPendingSamples() const noexcept { return source.getNumPendingSamples(); }

    /** Room for write; exact on the producer side. */
    int getFreeSpace() const noexcept { return source.getFreeSpace(); }

    /** One step: when the pending input completes the next frame, fills result with it and returns true;
        otherwise returns false and leaves result alone. */
    bool process (ChromaFrame& result);

    /** Drops pending input and the partial frame, and starts anew at the same input rate. */
    void reset() noexcept { source.reset(); }

private:
    AnalysisFrameSource source;
    ChromaFrameAnalyser analyser;
};

} // namespace Quorel::Core::Analysis::Dsp
