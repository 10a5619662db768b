/*
 * Wraps kissfft's real transform and reduces its complex bins to magnitudes.
 */
#include "detection/analysis/MagnitudeSpectrum.h"

#include <kissfft/kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Quorel::Core::Analysis::Dsp
{
struct MagnitudeSpectrum::Transform
{
    // The 0 selects the forward transform; with null for the memory arguments kissfft allocates
    // the configuration itself, so the destructor has to free it.
    explicit Transform (int size) : config (kiss_fftr_alloc (size, 0, nullptr, nullptr)), bins ((size_t) size / 2 + 1)
    {
    }

    ~Transform() { kiss_fftr_free (config); }

    kiss_fftr_cfg config;
    std::vector<kiss_fft_cpx> bins;

    JUCE_DECLARE_NON_COPYABLE (Transform)
};

// The real transform needs an even length, so the lowest bit is cleared: 4,097 becomes 4,096, and
// 1 is raised to 2.
MagnitudeSpectrum::MagnitudeSpectrum (int size) :
    frameSize (std::max (2, size & ~1)), transform (std::make_unique<Transform> (frameSize))
{
    jassert (size >= 2 && size % 2 == 0);
}

MagnitudeSpectrum::~MagnitudeSpectrum() = default;

void MagnitudeSpectrum::compute (const float* frame, float* magnitudes) noexcept
{
    if (transform->config == nullptr)
    {
        // Without a configuration the caller still gets a fully written, all-zero spectrum.
        std::fill (magnitudes, magnitudes + getNumBins(), 0.0f);
        return;
    }

    kiss_fftr (transform->config, frame, transform->bins.data());

    for (size_t k = 0; k < transform->bins.size(); ++k)
    {
        const auto& bin = transform->bins[k];
        magnitudes[k] = std::sqrt (bin.r * bin.r + bin.i * bin.i);
    }
}

} // namespace Quorel::Core::Analysis::Dsp
