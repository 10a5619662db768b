# Scales, key and scale analysis, and the small theory tables.
list (APPEND QUOREL_THEORY_SOURCES
    ScaleType.cpp
    Scale.cpp
    ScalesData.cpp
    AnalyseResult.cpp
    ScaleAnalyser.cpp
    NeoRiemannian.cpp
    ColourTables.cpp)
