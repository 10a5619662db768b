target_sources (quorel_tests PRIVATE
    parameters/AllocationCounter.cpp
    parameters/ParamDataTest.cpp
    parameters/ParameterManagerTest.cpp)
