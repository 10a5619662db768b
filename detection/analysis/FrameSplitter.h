#pragma once

#include <vector>

namespace Quorel::Core::Analysis::Dsp
{
/**
    Cuts a sample stream into overlapping frames of frameSize samples whose starts lie hopSize apart.

    The first frame is centred on the first sample of the stream: it starts frameSize / 2 samples before
    it, and those samples are zeros. Frame k thus covers the stream samples from k * hopSize - frameSize / 2
    on and is complete once the stream holds k * hopSize + frameSize - frameSize / 2 samples. Only complete
    frames come out: the stream has no end here, so a tail shorter than a frame waits for more input.
*/
class FrameSplitter
{
public:
    /** hopSize must lie between 1 and frameSize. */
    FrameSplitter (int frameSize, int hopSize);

    int getFrameSize() const noexcept { return frameSize; }
    int getHopSize() const noexcept { return hopSize; }

    /** Starts a new stream. */
    void reset() noexcept;

    /** Takes samples until the current frame is complete and returns how many it took; once a frame is
        ready it takes none until advance is called. */
    int push (const float* samples, int count) noexcept;

    bool isFrameReady() const noexcept { return filled == frameSize; }

    /** The current frame's frameSize samples; complete only while isFrameReady(). */
    const float* getFrame() const noexcept { return buffer.data(); }

    /** Moves on to the next frame, hopSize samples later. Does nothing while the frame is incomplete. */
    void advance() noexcept;

private:
    const int frameSize;
    const int hopSize;
    std::vector<float> buffer;
    int filled = 0;
};

} // namespace Quorel::Core::Analysis::Dsp
