target_sources (quorel_tests PRIVATE
    parameters/AllocationCounter.cpp
    parameters/AttachmentsTest.cpp
    parameters/ParamDataTest.cpp
    parameters/ParameterManagerTest.cpp
    parameters/ProcessorParametersTest.cpp
    preferences/DataFoldersTest.cpp
    preferences/FavoritesManagerTest.cpp
    preferences/PreferencesTest.cpp)

target_sources (quorel_benchmarks PRIVATE parameters/ParameterManagerBenchmark.cpp)
target_link_libraries (quorel_benchmarks PRIVATE quorel_processor)
