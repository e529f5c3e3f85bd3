# Embeds files in a static library through JUCE's own juceaide, one library
# per asset set, each with its own namespace and header:
#
#   sonarith_add_binary_data(<target> NAMESPACE <ns> HEADER <name.h> SOURCES <files...>)
#
# Symbols: <ns>::<file name with '.' as '_'> and <ns>::<...>Size. Unlike
# juce_add_binary_data, the files may be generated at build time (they need
# not exist when CMake configures) and the library is rebuilt whenever one of
# them changes. Distinct namespaces keep the helpers juceaide writes into
# every set (getNamedResource and the lists) apart.
function(sonarith_add_binary_data target)
  cmake_parse_arguments(ARG "" "NAMESPACE;HEADER" "SOURCES" ${ARGN})
  if(NOT ARG_NAMESPACE OR NOT ARG_HEADER OR NOT ARG_SOURCES)
    message(FATAL_ERROR "sonarith_add_binary_data(${target}) needs NAMESPACE, HEADER and SOURCES")
  endif()
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/${target}_binary_data")
  list(LENGTH ARG_SOURCES count)
  set(outputs)
  foreach(index RANGE 1 ${count})
    list(APPEND outputs "${folder}/BinaryData${index}.cpp")
  endforeach()
  list(APPEND outputs "${folder}/${ARG_HEADER}")
  string(REPLACE ";" "\n" file_list "${ARG_SOURCES}")
  file(CONFIGURE OUTPUT "${folder}/input_file_list" CONTENT "${file_list}\n")
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND juce::juceaide binarydata ${ARG_NAMESPACE} ${ARG_HEADER} "${folder}" "${folder}/input_file_list"
    # juceaide leaves unchanged files alone; without a fresh time stamp the
    # command would run again at every build.
    COMMAND ${CMAKE_COMMAND} -E touch ${outputs}
    DEPENDS "${folder}/input_file_list" ${ARG_SOURCES}
    COMMENT "Embedding resources in ${target}"
    VERBATIM)
  add_library(${target} STATIC ${outputs})
  target_include_directories(${target} INTERFACE "${folder}")
  target_compile_features(${target} PRIVATE cxx_std_17)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
endfunction()
