# The streaming chroma analysis chain.
target_sources (quorel_tests PRIVATE
    analysis/SampleRingBufferTest.cpp
    analysis/LinearResamplerTest.cpp
    analysis/FrameSplitterTest.cpp
    analysis/SilenceDetectorTest.cpp
    analysis/BlackmanHarrisWindowTest.cpp
    analysis/MagnitudeSpectrumTest.cpp
    analysis/SpectralPeakPickerTest.cpp
    analysis/PitchClassProfileTest.cpp
    analysis/AnalysisFrameSourceTest.cpp
    analysis/ChromaChainTest.cpp)
target_link_libraries (quorel_tests PRIVATE quorel_detection)

target_sources (quorel_benchmarks PRIVATE analysis/ChromaChainBenchmark.cpp)
target_link_libraries (quorel_benchmarks PRIVATE quorel_detection)
