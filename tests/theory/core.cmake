target_sources (quorel_tests PRIVATE
    MusicTheoryConstantsTest.cpp
    NotesDataTest.cpp
    DoubleArrayTest.cpp
    ChordTypeDataTest.cpp
    ChordTest.cpp
    ChordsDataTest.cpp)
target_link_libraries (quorel_tests PRIVATE quorel_theory)

target_sources (quorel_benchmarks PRIVATE ChordsDataBenchmark.cpp)
target_link_libraries (quorel_benchmarks PRIVATE quorel_theory)
