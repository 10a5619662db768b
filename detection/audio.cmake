# The audio analyser: the analysis thread, the audio-thread feed and the clips of the detected chords.
list (APPEND QUOREL_DETECTION_SOURCES
    AudioAnalyser.cpp
    AudioAnalyserImpl.cpp)
list (APPEND QUOREL_DETECTION_LINKS quorel_sequencer quorel_theory)
