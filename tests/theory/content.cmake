target_sources (quorel_tests PRIVATE
    CompletionGuideTest.cpp
    data/ChordSetTest.cpp
    data/ChordSetXmlTest.cpp
    data/ContentTablesTest.cpp
    data/ChordPositionLibraryTest.cpp
    data/InstrumentTuningsTest.cpp
    data/DataLibraryTest.cpp
    data/DataLibraryUserFoldersTest.cpp)
target_link_libraries (quorel_tests PRIVATE quorel_theory)

target_sources (quorel_benchmarks PRIVATE data/DataLibraryBenchmark.cpp)
target_link_libraries (quorel_benchmarks PRIVATE quorel_theory)
