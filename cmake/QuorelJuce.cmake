# Compiles the JUCE modules once into `quorel_juce`. Everything else (our libraries, the tests and
# the plug-in shared code) links it and sees the modules' headers and definitions through it.
# Our VST2 interface folder wraps the fst headers (see its aeffect.h).
juce_set_vst2_sdk_path ("${PROJECT_SOURCE_DIR}/wrappers/vst2-sdk")

add_library (quorel_juce STATIC)

target_link_libraries (quorel_juce
    PRIVATE
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_core
        juce::juce_cryptography
        juce::juce_data_structures
        juce::juce_dsp
        juce::juce_events
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce_vst2_sdk
    PUBLIC
        PkgConfig::QUOREL_FLAC
        PkgConfig::QUOREL_VORBIS
        PkgConfig::QUOREL_OGG
        PkgConfig::QUOREL_PNG
        PkgConfig::QUOREL_JPEG
        PkgConfig::QUOREL_ZLIB
        PkgConfig::QUOREL_ALSA
        PkgConfig::QUOREL_FREETYPE
        PkgConfig::QUOREL_FONTCONFIG)

set (QUOREL_JUCE_DEFINITIONS
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_DARK_SPLASH_SCREEN=1
    JUCE_REPORT_APP_USAGE=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=1
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_VST=1
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_LV2=0
    JUCE_JACK=1
    JUCE_ALSA=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

target_compile_definitions (quorel_juce PUBLIC ${QUOREL_JUCE_DEFINITIONS})

# Re-export what the module targets give privately, so users get the headers and the
# JUCE_MODULE_AVAILABLE_* definitions without compiling the module sources again.
target_include_directories (quorel_juce SYSTEM INTERFACE
    $<TARGET_PROPERTY:quorel_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions (quorel_juce INTERFACE
    $<TARGET_PROPERTY:quorel_juce,COMPILE_DEFINITIONS>)

set_target_properties (quorel_juce PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    VISIBILITY_INLINES_HIDDEN ON
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden)

target_compile_options (quorel_juce PRIVATE -w)
target_link_libraries (quorel_juce PUBLIC Threads::Threads ${CMAKE_DL_LIBS} rt)
find_package (Threads REQUIRED)
