#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace Quorel::Core::Analysis::Dsp
{
/**
    The magnitudes of the discrete Fourier transform of a real frame (kissfft's real transform):
    frameSize / 2 + 1 bins from DC to Nyquist, |X(k)| without any scaling.
*/
class MagnitudeSpectrum
{
public:
    /** frameSize must be even and at least 2. */
    explicit MagnitudeSpectrum (int frameSize);
    ~MagnitudeSpectrum();

    int getFrameSize() const noexcept { return frameSize; }
    int getNumBins() const noexcept { return frameSize / 2 + 1; }

    /** Writes getNumBins() magnitudes of a frame of getFrameSize() samples. */
    void compute (const float* frame, float* magnitudes) noexcept;

private:
    struct Transform;

    const int frameSize;
    std::unique_ptr<Transform> transform;

    JUCE_DECLARE_NON_COPYABLE (MagnitudeSpectrum)
};

} // namespace Quorel::Core::Analysis::Dsp
