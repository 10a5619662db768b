target_sources (quorel_tests PRIVATE
    ISubjectTest.cpp
    SerializedDataTest.cpp
    Sha256Test.cpp
    UndoManagerTest.cpp
    PropertiesTest.cpp
    NoteTest.cpp
    TransformedNoteTest.cpp
    ChordTest.cpp
    DynamicAttachmentTest.cpp
    MultiDynamicAttachmentTest.cpp
    ../state/ScopedTransactionTest.cpp)
target_link_libraries (quorel_tests PRIVATE quorel_sequencer)

target_sources (quorel_benchmarks PRIVATE SerializedDataBenchmark.cpp)
target_link_libraries (quorel_benchmarks PRIVATE quorel_sequencer)

# Fuzzes the document decoders for half a minute in a clang build of their own (see fuzz/).
find_program (QUOREL_CLANGXX_14 clang++-14)
file (GLOB QUOREL_LIBFUZZER_RUNTIME /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a)
if (QUOREL_CLANGXX_14 AND QUOREL_LIBFUZZER_RUNTIME)
    add_test (NAME SerializedDataDecoderFuzz
              COMMAND "${PROJECT_SOURCE_DIR}/fuzz/run-decoder-fuzzer" "${CMAKE_BINARY_DIR}/fuzz" 30)
    set_tests_properties (SerializedDataDecoderFuzz PROPERTIES TIMEOUT 900 LABELS fuzz)
else()
    message (STATUS "clang-14 with libclang-rt-14-dev not found: the decoder fuzz test is skipped")
endif()
