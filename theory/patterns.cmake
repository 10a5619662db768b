# The pattern library: expression sets and passages in their category trees.
list (APPEND QUOREL_THEORY_SOURCES
    ExpressionSet.cpp
    ExpressionSets.cpp)
