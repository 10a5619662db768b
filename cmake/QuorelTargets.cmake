# Helpers shared by our own targets.

set (QUOREL_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wno-missing-field-initializers -Werror)

# -DQUOREL_SANITIZE=thread builds our targets and the framework with that sanitizer; scripts/test
# builds quorel_tests so in build-tsan/. -O1 follows the build type's -O3 and keeps stacks readable.
set (QUOREL_SANITIZE "" CACHE STRING "Sanitizer for our targets and the framework, e.g. thread; empty for none")
set (QUOREL_SANITIZE_FLAGS)
if (QUOREL_BUILD_FUZZERS)
    # Every library is instrumented for libFuzzer's coverage and checked by AddressSanitizer and
    # UBSan; warnings are the main build's business.
    set (QUOREL_WARNINGS -w)
    set (QUOREL_SANITIZE_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
        "-fsanitize-ignorelist=${PROJECT_SOURCE_DIR}/fuzz/ubsan-ignorelist.txt" -O1 -g)
    target_compile_options (quorel_juce PRIVATE ${QUOREL_SANITIZE_FLAGS}
        "-fsanitize-ignorelist=${PROJECT_SOURCE_DIR}/fuzz/ubsan-framework-ignorelist.txt")
    # A plug-in built here (the hosting tests' fixtures) finds the sanitizer runtimes in the
    # executable that loads it, so its link leaves their symbols undefined.
    target_link_options (quorel_juce INTERFACE -fsanitize=address,undefined -Wl,-z,undefs)
elseif (QUOREL_SANITIZE)
    set (QUOREL_SANITIZE_FLAGS -fsanitize=${QUOREL_SANITIZE} -O1 -g)
    target_compile_options (quorel_juce PRIVATE ${QUOREL_SANITIZE_FLAGS})
    target_link_options (quorel_juce INTERFACE -fsanitize=${QUOREL_SANITIZE})
endif()

# Applies the settings every target of ours shares: C++20, warnings as errors, the repository
# root as include directory and hidden visibility (the plug-ins export only their entry points).
function (quorel_configure_target target)
    target_compile_features (${target} PUBLIC cxx_std_20)
    target_compile_options (${target} PRIVATE ${QUOREL_WARNINGS} ${QUOREL_SANITIZE_FLAGS})
    set_target_properties (${target} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        VISIBILITY_INLINES_HIDDEN ON
        CXX_VISIBILITY_PRESET hidden
        C_VISIBILITY_PRESET hidden)
endfunction()

# quorel_add_library (name SOURCES ... [LINKS ...])
# A static library of one layer; LINKS are linked publicly.
function (quorel_add_library name)
    cmake_parse_arguments (ARG "" "" "SOURCES;LINKS" ${ARGN})
    add_library (${name} STATIC ${ARG_SOURCES})
    target_include_directories (${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries (${name} PUBLIC quorel_juce ${ARG_LINKS})
    quorel_configure_target (${name})
endfunction()
