#pragma once

#include "detection/analysis/BlackmanHarrisWindow.h"
#include "detection/analysis/MagnitudeSpectrum.h"
#include "detection/analysis/PitchClassProfile.h"
#include "detection/analysis/SpectralPeakPicker.h"

#include <vector>

namespace Quorel::Core::Analysis::Dsp
{
/**
    The chroma of one analysis frame: the frame is windowed (Blackman-Harris 92 dB), transformed into its
    magnitude spectrum, and two sets of spectral peaks are folded into two pitch class profiles, a treble one
    over 110 to 1,760 Hz and a bass one over 27 to 227 Hz with its weak bins suppressed.

    The window is applied without rotating the frame to zero phase, since only magnitudes are used.
    Nothing is added to quiet frames: a frame of digital silence has no peaks and gives two all-zero
    profiles, where any added noise would be scaled up to a full-size random profile.

    Works on frames of frameSize samples at sampleRate; it does not allocate after construction.
*/
class ChromaFrameAnalyser
{
public:
    static constexpr int frameSize = 4096;
    static constexpr double sampleRate = 44100.0;

    static constexpr SpectralPeakPicker::Settings treblePeakSettings {sampleRate, 27.0, 1760.0, 48};
    static constexpr SpectralPeakPicker::Settings bassPeakSettings {sampleRate, 27.0, 227.0, 32};
    static constexpr PitchClassProfile::Settings trebleProfileSettings {110.0, 1760.0, false};
    static constexpr PitchClassProfile::Settings bassProfileSettings {27.0, 227.0, true};

    ChromaFrameAnalyser();

    /** Computes both profiles of a frame of frameSize samples. */
    void analyse (const float* frame, PitchClassVector& treble, PitchClassVector& bass);

private:
    BlackmanHarrisWindow window {frameSize};
    MagnitudeSpectrum spectrum {frameSize};
    SpectralPeakPicker treblePeakPicker;
    SpectralPeakPicker bassPeakPicker;
    PitchClassProfile trebleProfile {trebleProfileSettings};
    PitchClassProfile bassProfile {bassProfileSettings};

    std::vector<float> windowed;
    std::vector<float> magnitudes;
    std::vector<SpectralPeak> peaks;
};

} // namespace Quorel::Core::Analysis::Dsp
