target_sources (quorel_tests PRIVATE
    ScaleTypeTest.cpp
    ScalesDataTest.cpp
    ScaleTest.cpp
    ScaleAnalyserTest.cpp
    NeoRiemannianTest.cpp
    ColourTablesTest.cpp
    InstrumentAndMoodTablesTest.cpp)
target_link_libraries (quorel_tests PRIVATE quorel_theory)

target_sources (quorel_benchmarks PRIVATE ScaleAnalyserBenchmark.cpp)
target_link_libraries (quorel_benchmarks PRIVATE quorel_theory)
