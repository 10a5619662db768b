target_sources (quorel_tests PRIVATE
    ExpressionSetTest.cpp
    ExpressionSetsTest.cpp)
target_link_libraries (quorel_tests PRIVATE quorel_theory)
