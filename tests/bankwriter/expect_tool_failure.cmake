# Runs the bank tool on INPUT and expects it to fail with a message and to
# leave no file at OUTPUT (a stale bank there from an earlier run included).
file(WRITE "${OUTPUT}" "stale")
execute_process(COMMAND "${TOOL}" "${INPUT}" "${OUTPUT}"
  RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
if(result EQUAL 0)
  message(FATAL_ERROR "the tool succeeded on ${INPUT}")
endif()
if(NOT errors MATCHES "sonarith-bank-writer: ")
  message(FATAL_ERROR "no message on standard error: ${errors}")
endif()
if(EXISTS "${OUTPUT}")
  message(FATAL_ERROR "the tool left ${OUTPUT} behind")
endif()
