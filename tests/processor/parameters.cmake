target_sources (quorel_tests PRIVATE
    parameters/AllocationCounter.cpp
    parameters/AttachmentsTest.cpp
    parameters/ParamDataTest.cpp
    parameters/ParameterManagerTest.cpp
    parameters/ProcessorParametersTest.cpp
    preferences/DataFoldersTest.cpp
    preferences/FavoritesManagerTest.cpp
    preferences/PreferencesTest.cpp)
