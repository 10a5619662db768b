# Content library: chord sets and their files, guitar positions, tunings, ranked completion, the
# progression index and the user chord-set folders.
list (APPEND QUOREL_THEORY_SOURCES
    CompletionGuide.cpp
    data/EmbeddedTable.cpp
    data/JsonReader.cpp
    data/ContentTables.cpp
    data/ChordSet.cpp
    data/ChordSetXml.cpp
    data/ChordSetFile.cpp
    data/ChordPositionLibrary.cpp
    data/InstrumentTunings.cpp
    data/ChordProgressionIndex.cpp
    data/DataLibrary.cpp
    data/UserChordSetsWatcher.cpp)
