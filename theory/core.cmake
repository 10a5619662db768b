# Notes, chord types, chords and chord recognition.
list (APPEND QUOREL_THEORY_SOURCES
    MusicTheoryConstants.cpp
    TableUuid.cpp
    Note.cpp
    NotesData.cpp
    WordGraphBuilder.cpp
    DoubleArrayBuilder.cpp
    ChordType.cpp
    ChordTypeData.cpp
    Chord.cpp
    ChordsData.cpp)
