target_sources (quorel_tests PRIVATE
    ScaleTypeTest.cpp
    ScalesDataTest.cpp
    ScaleTest.cpp
    ColourTablesTest.cpp
    InstrumentAndMoodTablesTest.cpp)
target_link_libraries (quorel_tests PRIVATE quorel_theory)
