target_sources (quorel_tests PRIVATE
    NoteSequenceTest.cpp
    NoteSequenceEditingTest.cpp
    NoteSequenceTransformsTest.cpp
    TransformTest.cpp)
target_link_libraries (quorel_tests PRIVATE quorel_sequencer)

target_sources (quorel_benchmarks PRIVATE NoteSequenceBenchmark.cpp)
target_link_libraries (quorel_benchmarks PRIVATE quorel_sequencer)
