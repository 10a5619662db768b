/*
 * Runs a frame through window, transform and peak picking and folds the peaks into two profiles,
 * using work buffers that each call overwrites.
 */
#include "detection/analysis/ChromaFrameAnalyser.h"

#include <algorithm>

namespace Quorel::Core::Analysis::Dsp
{
ChromaFrameAnalyser::ChromaFrameAnalyser() :
    treblePeakPicker (treblePeakSettings, spectrum.getNumBins()),
    bassPeakPicker (bassPeakSettings, spectrum.getNumBins()), windowed ((size_t) frameSize),
    magnitudes ((size_t) spectrum.getNumBins())
{
    peaks.reserve ((size_t) std::max (treblePeakSettings.maxPeaks, bassPeakSettings.maxPeaks));
}

void ChromaFrameAnalyser::analyse (const float* frame, PitchClassVector& treble, PitchClassVector& bass)
{
    window.apply (frame, windowed.data());
    spectrum.compute (windowed.data(), magnitudes.data());

    treblePeakPicker.find (magnitudes.data(), peaks);
    treble = trebleProfile.compute (peaks);

    // Both pickers share peaks, and find clears it first, so the treble profile has to be computed
    // before this call.
    bassPeakPicker.find (magnitudes.data(), peaks);
    bass = bassProfile.compute (peaks);
}

} // namespace Quorel::Core::Analysis::Dsp
