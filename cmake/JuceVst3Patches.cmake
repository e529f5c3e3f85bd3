# JUCE 7.0.5's VST3 client, built from a patched copy.
#
# Eleven faults of the installed client are mended by the patch files in
# cmake/patches/ (nothing else of JUCE is kept in the repository), applied in
# this order:
#   - juce-vst3-bus-mapping-by-reference.patch: the process call copied a
#     small vector per input bus, allocating on the audio thread;
#   - juce-vst3-private-data-size-check.patch: the size before the
#     "JUCEPrivateData" trailer of a saved state was trusted, so a forged one
#     made the layer read far outside the data; the trailer is now split by
#     shared/FrameworkTrailer.h, which checks it;
#   - juce-vst3-private-data-tree-check.patch: the trailer's private data went
#     to JUCE's value-tree reader, which trusts the counts and sizes inside
#     it (a forged child count reserved gigabytes, deep nesting overflowed the
#     stack); it is now checked first by shared/ValueTreeCheck.h and ignored
#     unless well formed;
#   - juce-vst3-state-all-or-nothing.patch: the private data (the bypass) was
#     restored also when the plug-in refused its own part of the state; it is
#     now restored after that part and only when the plug-in took it
#     (shared/StateRestoreOutcome.h);
#   - juce-vst3-block-size-guard.patch: a process call longer than the
#     prepared block (or without a preparation, or after one of 0 samples)
#     was copied into buffers sized at preparation, past their ends; it is
#     now answered with silence;
#   - juce-vst3-host-value-guard.patch: a host's normalised value that is not a
#     number reached the parameter, its listeners and the controller's cache
#     (JUCE's jlimit passes NaN on); it is now ignored, and a value outside
#     0..1 is clamped, on both ways a host sets a parameter (setParamNormalized
#     and the parameter changes of a process call);
#   - juce-vst3-text-of-a-host-value.patch: a host asking for the text of a
#     normalised value that is not a number reached the parameter's range,
#     which asserts; it now gets the text of the current value (and for a
#     value outside 0..1 that of the range's end), as setParamNormalized
#     takes such values;
#   - juce-vst3-edits-while-saving.patch: a change the plug-in made while the
#     host saved its state on its own thread (on Linux, before a window opens,
#     not the plug-in's message thread) reached the host only through a later
#     process call; it is now told to the host at once with performEdit;
#   - juce-vst3-resize-only-when-attached.patch (Linux): a view made but not yet
#     attached resized the host's frame from the plug-in's own message thread
#     (a size parameter arriving through a process call), racing with the
#     host's work on the same window; it now tells the host its size only once
#     attached, from the host's thread;
#   - juce-vst3-host-values-through-the-gate.patch: a host's value equal to what
#     the parameter held was dropped (a host setting a value the plug-in had
#     written itself went unheard), and an edit of the plug-in's own that the
#     host handed back after a restore was stored over the restored value; a
#     host's value now passes the processor's gate (shared/HostValueGate.h)
#     first, which hears the one and keeps the other out;
#   - juce-vst3-x-display-only-when-given.patch (Linux): with DISPLAY unset or
#     empty, JUCE's X layer falls back to ":0.0", so the plug-in's message
#     thread connected to whatever X server held :0 as soon as the plug-in
#     loaded (a headless host died when that server went away); it now opens
#     no X connection without a display, and a view asked for then is refused.
# The shared/ code the patches call is linked into the shared code.
#
# At configure time the installed client module and the one VST3 header of
# juce_audio_processors that it includes are copied into the build tree and
# patched there. The patches must apply exactly (no fuzz); otherwise the
# configure step stops and says which one failed. The bundle target then
# compiles the client from the copy, and finds the patched header before the
# installed one.

find_program(SONARITH_PATCH_PROGRAM patch)
if(NOT SONARITH_PATCH_PROGRAM)
  message(FATAL_ERROR "The 'patch' program is needed to patch JUCE's VST3 client (Debian: patch)")
endif()

set(SONARITH_PATCHED_JUCE_DIR "${CMAKE_BINARY_DIR}/patched-juce")
set(_juce_client_patches
  "${PROJECT_SOURCE_DIR}/cmake/patches/juce-vst3-bus-mapping-by-reference.patch"
  "${PROJECT_SOURCE_DIR}/cmake/patches/juce-vst3-private-data-size-check.patch"
  "${PROJECT_SOURCE_DIR}/cmake/patches/juce-vst3-private-data-tree-check.patch"
  "${PROJECT_SOURCE_DIR}/cmake/patches/juce-vst3-state-all-or-nothing.patch"
  "${PROJECT_SOURCE_DIR}/cmake/patches/juce-vst3-block-size-guard.patch"
  "${PROJECT_SOURCE_DIR}/cmake/patches/juce-vst3-host-value-guard.patch"
  "${PROJECT_SOURCE_DIR}/cmake/patches/juce-vst3-text-of-a-host-value.patch"
  "${PROJECT_SOURCE_DIR}/cmake/patches/juce-vst3-edits-while-saving.patch"
  "${PROJECT_SOURCE_DIR}/cmake/patches/juce-vst3-resize-only-when-attached.patch"
  "${PROJECT_SOURCE_DIR}/cmake/patches/juce-vst3-host-values-through-the-gate.patch"
  "${PROJECT_SOURCE_DIR}/cmake/patches/juce-vst3-x-display-only-when-given.patch")
set(_juce_patched_header "juce_audio_processors/format_types/juce_VST3Common.h")
set(_juce_patched_client_files
  "${JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp"
  "${JUCE_MODULES_DIR}/juce_audio_plugin_client/utility/juce_LinuxMessageThread.h")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${_juce_client_patches} "${JUCE_MODULES_DIR}/${_juce_patched_header}" ${_juce_patched_client_files})

# The copy is made again only when a patch or a patched JUCE file changed,
# so that the client is not recompiled at every configure.
set(_juce_patch_key "")
foreach(file IN LISTS _juce_client_patches _juce_patched_client_files ITEMS
        "${JUCE_MODULES_DIR}/${_juce_patched_header}")
  file(SHA256 "${file}" _hash)
  string(APPEND _juce_patch_key "${_hash}\n")
endforeach()
set(_juce_patch_stamp "${SONARITH_PATCHED_JUCE_DIR}/patches.stamp")
set(_juce_patched_before "")
if(EXISTS "${_juce_patch_stamp}")
  file(READ "${_juce_patch_stamp}" _juce_patched_before)
endif()

if(NOT _juce_patched_before STREQUAL _juce_patch_key)
  file(REMOVE_RECURSE "${SONARITH_PATCHED_JUCE_DIR}")
  file(COPY "${JUCE_MODULES_DIR}/juce_audio_plugin_client" DESTINATION "${SONARITH_PATCHED_JUCE_DIR}")
  file(COPY "${JUCE_MODULES_DIR}/${_juce_patched_header}"
       DESTINATION "${SONARITH_PATCHED_JUCE_DIR}/juce_audio_processors/format_types")
  foreach(patch_file IN LISTS _juce_client_patches)
    execute_process(
      COMMAND "${SONARITH_PATCH_PROGRAM}" --batch --forward --fuzz=0 --no-backup-if-mismatch -p1
              -d "${SONARITH_PATCHED_JUCE_DIR}" -i "${patch_file}"
      RESULT_VARIABLE _patch_result
      OUTPUT_VARIABLE _patch_output
      ERROR_VARIABLE _patch_output)
    if(NOT _patch_result EQUAL 0)
      file(REMOVE_RECURSE "${SONARITH_PATCHED_JUCE_DIR}")
      message(FATAL_ERROR
        "JUCE's VST3 client cannot be patched: the text that ${patch_file} changes was not found "
        "exactly in the JUCE modules at ${JUCE_MODULES_DIR} (is this JUCE 7.0.5?).\n${_patch_output}")
    endif()
  endforeach()
  file(WRITE "${_juce_patch_stamp}" "${_juce_patch_key}")
  message(STATUS "JUCE's VST3 client patched in ${SONARITH_PATCHED_JUCE_DIR}")
endif()

# The bundle target compiles the client's sources from the copy.
function(sonarith_use_patched_vst3_client bundle_target)
  get_target_property(sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
  list(TRANSFORM sources REPLACE "^${JUCE_MODULES_DIR}/juce_audio_plugin_client/"
                                 "${SONARITH_PATCHED_JUCE_DIR}/juce_audio_plugin_client/")
  set(patched ${sources})
  list(FILTER patched INCLUDE REGEX "^${SONARITH_PATCHED_JUCE_DIR}/")
  if(NOT patched)
    message(FATAL_ERROR "JUCE's VST3 client target lists no source of ${JUCE_MODULES_DIR}/juce_audio_plugin_client: "
                        "the plug-in cannot be built from the patched copy")
  endif()
  set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES ${sources})
  target_include_directories(${bundle_target} BEFORE PRIVATE "${SONARITH_PATCHED_JUCE_DIR}")
endfunction()
