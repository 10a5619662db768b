# Helpers shared by our own targets.

set (QUOREL_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wno-missing-field-initializers -Werror)

# Applies the settings every target of ours shares: C++20, warnings as errors, the repository
# root as include directory and hidden visibility (the plug-ins export only their entry points).
function (quorel_configure_target target)
    target_compile_features (${target} PUBLIC cxx_std_20)
    target_compile_options (${target} PRIVATE ${QUOREL_WARNINGS})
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
