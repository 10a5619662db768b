# Chords from MIDI, the detection track's chord set, and key and scale detection from chord clips.
target_sources (quorel_tests PRIVATE
    MidiAnalyserTest.cpp
    DetectionChordSetManagerTest.cpp
    AutoDetectModeTest.cpp)
target_link_libraries (quorel_tests PRIVATE quorel_detection)

target_sources (quorel_benchmarks PRIVATE MidiAnalyserBenchmark.cpp)
target_link_libraries (quorel_benchmarks PRIVATE quorel_detection)
