/*
 * Gathers samples in one linear buffer until a frame is full, then shifts the overlap to the front
 * to begin the next.
 */
#include "detection/analysis/FrameSplitter.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>

namespace Quorel::Core::Analysis::Dsp
{
FrameSplitter::FrameSplitter (int size, int hop) :
    frameSize (std::max (1, size)), hopSize (std::clamp (hop, 1, std::max (1, size))), buffer ((size_t) frameSize, 0.0f)
{
    jassert (size >= 1 && hop >= 1 && hop <= size);
    reset();
}

void FrameSplitter::reset() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    // The leading zeros count as received: with a frame of 4,096, the first one needs only 2,048
    // samples.
    filled = frameSize / 2;
}

int FrameSplitter::push (const float* samples, int count) noexcept
{
    if (samples == nullptr || count <= 0)
        return 0;

    const auto taken = std::min (count, frameSize - filled);
    std::memcpy (buffer.data() + filled, samples, (size_t) taken * sizeof (float));
    filled += taken;
    return taken;
}

void FrameSplitter::advance() noexcept
{
    if (!isFrameReady())
        return;

    // The two ranges overlap when the hop is shorter than half a frame, which rules out memcpy.
    std::memmove (buffer.data(), buffer.data() + hopSize, (size_t) (frameSize - hopSize) * sizeof (float));
    filled = frameSize - hopSize;
}

} // namespace Quorel::Core::Analysis::Dsp
