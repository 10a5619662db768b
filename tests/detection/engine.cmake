# The chord decider and the analysis engines.
target_sources (quorel_tests PRIVATE
    ChordDeciderTest.cpp
    AnalysisEngineTest.cpp
    AnalysisEngineFileTest.cpp
    AnalysisEngineAccuracyTest.cpp)
target_link_libraries (quorel_tests PRIVATE quorel_detection)

target_sources (quorel_benchmarks PRIVATE AnalysisEngineBenchmark.cpp)
target_link_libraries (quorel_benchmarks PRIVATE quorel_detection)
