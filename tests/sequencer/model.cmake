get_property (quorel_sequencer_has_model GLOBAL PROPERTY QUOREL_SEQUENCER_HAS_MODEL)
if (quorel_sequencer_has_model)
target_sources (quorel_tests PRIVATE
    ClipTest.cpp
    TrackTest.cpp
    ArrangementTest.cpp
    ProjectTest.cpp)
target_link_libraries (quorel_tests PRIVATE quorel_sequencer)

target_sources (quorel_benchmarks PRIVATE ModelBenchmark.cpp)
target_link_libraries (quorel_benchmarks PRIVATE quorel_sequencer)
endif()
