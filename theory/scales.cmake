# Scales, key and scale analysis, and the small theory tables.
list (APPEND QUOREL_THEORY_SOURCES
    ColourTables.cpp)
