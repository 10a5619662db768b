# The streaming chroma analysis chain: ring-buffer input, resampling, framing, silence flags, window,
# magnitude spectrum, spectral peaks and the treble and bass pitch class profiles.
list (APPEND QUOREL_DETECTION_SOURCES
    analysis/SampleRingBuffer.cpp
    analysis/LinearResampler.cpp
    analysis/FrameSplitter.cpp
    analysis/SilenceDetector.cpp
    analysis/BlackmanHarrisWindow.cpp
    analysis/MagnitudeSpectrum.cpp
    analysis/SpectralPeakPicker.cpp
    analysis/PitchClassProfile.cpp
    analysis/ChromaFrameAnalyser.cpp
    analysis/AnalysisFrameSource.cpp
    analysis/ChromaChain.cpp)
list (APPEND QUOREL_DETECTION_LINKS PkgConfig::QUOREL_SAMPLERATE PkgConfig::QUOREL_KISSFFT)
