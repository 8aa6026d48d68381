# One benchmark's smoke run as CTest runs it: PROGRAM with ARGS (joined by "|"). It
# passes only when the program ends with exit code 0 and says how many figures passed
# the one check, at least one: a run that measured nothing fails, whatever its code
# forgot to refuse. The output is passed on, so the test's own patterns see it.
string(REPLACE "|" ";" _args "${ARGS}")
execute_process(COMMAND "${PROGRAM}" ${_args} RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
message("${_out}")
if(NOT _rc STREQUAL "0")
  message(FATAL_ERROR "${PROGRAM} ended with ${_rc}")
endif()
if(NOT _out MATCHES "figures checked: [1-9]")
  message(FATAL_ERROR "no figure passed the check")
endif()
