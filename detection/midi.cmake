# Chords from MIDI, the detection track's chord set, and key and scale detection from chord clips.
list (APPEND QUOREL_DETECTION_SOURCES
    DetectedChordClip.cpp
    MidiAnalyser.cpp
    DetectionChordSetManager.cpp
    AutoDetectMode.cpp)
list (APPEND QUOREL_DETECTION_LINKS quorel_sequencer quorel_theory)
