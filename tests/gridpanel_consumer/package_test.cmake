# cmake -P script behind the gridpanel_package test (tests.cmake gives the variables).
# Builds the component where it is not built yet (a no-op after a full build),
# installs it alone into WORK_DIR/prefix, then configures, builds and runs the
# consumer project with nothing but that prefix to find it by.
function(run)
  execute_process(COMMAND ${ARGN} COMMAND_ECHO STDOUT RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc})")
  endif()
endfunction()

string(REPLACE "," ";" TARGETS "${TARGETS}")
run(${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGETS} -j 2)

file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix --component GridPanel)

# The installed library needs Qt and the C/C++ runtime alone (and a sanitizer's
# runtime in such a build).
file(GLOB_RECURSE _library ${WORK_DIR}/prefix/libTarvexGridPanel.so.*.*)
list(LENGTH _library _count)
if(NOT _count EQUAL 1)
  message(FATAL_ERROR "installed library not found once: ${_library}")
endif()
execute_process(COMMAND readelf -d ${_library} OUTPUT_VARIABLE _dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf failed (${rc})")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^[]*\\[[^]]+\\]" _needed "${_dynamic}")
foreach(_entry ${_needed})
  string(REGEX REPLACE ".*\\[(.+)\\]" "\\1" _name "${_entry}")
  message(STATUS "NEEDED ${_name}")
  if(NOT _name MATCHES "^(libQt6[A-Za-z]+|libstdc\\+\\+|libm|libgcc_s|libc|ld-linux-x86-64|libasan|libubsan|libtsan)\\.so")
    message(FATAL_ERROR "the installed library needs ${_name}")
  endif()
endforeach()
if(NOT _needed)
  message(FATAL_ERROR "no NEEDED entries read from ${_library}")
endif()

run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
  -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}
  -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
  -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
  "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
  "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}"
  -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build -j 2)
run(${WORK_DIR}/build/gridpanel_consumer)
