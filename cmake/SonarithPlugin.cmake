# The VST3 plug-in "QEV Sonarith" and its shared code.
#
# juce_add_plugin makes two targets: the static shared-code library
# "Sonarith", into which JUCE's modules and all of the plug-in's own sources
# compile once, and the bundle target "Sonarith_VST3". Each folder of the
# plug-in (processor/, shared/, styles/, editor/, scene/) adds its sources with
# sonarith_plugin_sources(); tests, tools and benchmarks that use the
# plug-in's code call sonarith_use_plugin_code() instead of compiling JUCE a
# second time.
#
# Built here rather than in a folder so that the bundle lands at
# <build>/Sonarith_artefacts/<Config>/VST3/QEV Sonarith.vst3.

include(${CMAKE_CURRENT_LIST_DIR}/JuceVst3Patches.cmake)

juce_add_plugin(Sonarith
  PRODUCT_NAME "QEV Sonarith"
  COMPANY_NAME "Trellaxo"
  VERSION 1.1.0
  PLUGIN_MANUFACTURER_CODE Manu
  PLUGIN_CODE Mqhv
  FORMATS VST3
  VST3_CATEGORIES Fx Spatial
  IS_SYNTH FALSE
  NEEDS_MIDI_INPUT FALSE
  NEEDS_MIDI_OUTPUT FALSE
  IS_MIDI_EFFECT FALSE
  EDITOR_WANTS_KEYBOARD_FOCUS FALSE
  COPY_PLUGIN_AFTER_BUILD FALSE)

target_include_directories(Sonarith PUBLIC ${PROJECT_SOURCE_DIR})

# The bundle's VST3 layer comes from the patched copy (JuceVst3Patches.cmake).
sonarith_use_patched_vst3_client(Sonarith_VST3)

# JUCE's headers are the framework's, not ours: as system headers their
# warnings stay out of the build log, for the module sources compiled here and
# for every source of ours that includes them.
target_include_directories(Sonarith SYSTEM PUBLIC ${JUCE_MODULES_DIR})

target_compile_definitions(Sonarith PUBLIC
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_VST3_CAN_REPLACE_VST2=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_USE_FLAC=0
  JUCE_USE_OGGVORBIS=0
  # JUCE's own checks stay compiled in and are logged: the test programs
  # fail on any of them, and a host's log shows them.
  JUCE_LOG_ASSERTIONS=1)

target_link_libraries(Sonarith
  PRIVATE
    juce::juce_audio_utils
    juce::juce_opengl
  PUBLIC
    zqengine
    quillorant_equalizer
    sonarith_shared_core
    juce::juce_recommended_config_flags)

# The window's pictures (resources/CMakeLists.txt). Their header lists the
# symbols and needs nothing generated, so this code compiles first; the data
# is drawn by tools/artgen, which itself runs on this shared code. Every
# program that uses the shared code links the pictures, except the generator
# (target property SONARITH_DRAWS_PICTURES).
target_include_directories(Sonarith PUBLIC ${PROJECT_SOURCE_DIR}/resources/images)
target_link_libraries(Sonarith INTERFACE
  "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:SONARITH_DRAWS_PICTURES>>>:SonarithImages>")

# Only the ThreadSanitizer build sets flags here (the sanitizer builds of the
# libraries leave the plug-in out).
sonarith_sanitize(Sonarith)

# JUCE's recommended warnings, for the plug-in's own sources only.
get_target_property(SONARITH_PLUGIN_WARNING_FLAGS juce::juce_recommended_warning_flags INTERFACE_COMPILE_OPTIONS)

# Adds sources (relative to the calling folder) to the shared code, with the
# project's warning flags.
function(sonarith_plugin_sources)
  set(files)
  foreach(file IN LISTS ARGN)
    get_filename_component(path "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND files "${path}")
  endforeach()
  target_sources(Sonarith PRIVATE ${files})
  set_source_files_properties(${files} TARGET_DIRECTORY Sonarith
    PROPERTIES COMPILE_OPTIONS "${SONARITH_PLUGIN_WARNING_FLAGS}")
endfunction()

# Programs that use the plug-in's code (tests, benchmarks) link its
# shared-code library and borrow its include directories and definitions,
# instead of compiling the JUCE modules a second time.
function(sonarith_use_plugin_code target)
  target_link_libraries(${target} PRIVATE Sonarith)
  target_include_directories(${target} PRIVATE
    ${PROJECT_SOURCE_DIR}
    $<TARGET_PROPERTY:Sonarith,INCLUDE_DIRECTORIES>)
  target_include_directories(${target} SYSTEM PRIVATE ${JUCE_MODULES_DIR})
  target_compile_definitions(${target} PRIVATE
    $<TARGET_PROPERTY:Sonarith,COMPILE_DEFINITIONS>)
  target_compile_options(${target} PRIVATE ${SONARITH_PLUGIN_WARNING_FLAGS})
endfunction()
