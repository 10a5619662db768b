# The chord decider on chroma profiles and the live and file analysis engines.
list (APPEND QUOREL_DETECTION_SOURCES
    ChordDecider.cpp
    AnalysisEngine.cpp)
list (APPEND QUOREL_DETECTION_LINKS quorel_theory)
