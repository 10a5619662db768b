target_sources (quorel_tests PRIVATE
    ISubjectTest.cpp
    SerializedDataTest.cpp
    UndoManagerTest.cpp
    PropertiesTest.cpp
    NoteTest.cpp
    TransformedNoteTest.cpp
    ../state/ScopedTransactionTest.cpp)
target_link_libraries (quorel_tests PRIVATE quorel_sequencer)
