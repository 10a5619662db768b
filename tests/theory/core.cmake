target_sources (quorel_tests PRIVATE
    MusicTheoryConstantsTest.cpp
    NotesDataTest.cpp
    DoubleArrayTest.cpp
    ChordTypeDataTest.cpp)
target_link_libraries (quorel_tests PRIVATE quorel_theory)
