# The grid panel as another program takes it: the component installed into a fresh
# prefix, this folder's project (a form holding the grid, compiled by uic) configured
# against that prefix alone, built and run. The project is built the way this tree is
# (compiler, build type, sanitizer flags), so its program links with the library.
set(_consumer_flags "${CMAKE_CXX_FLAGS}")
set(_consumer_link_flags "${CMAKE_EXE_LINKER_FLAGS}")
if(TARVEX_ASAN)
  string(APPEND _consumer_flags " -fsanitize=address")
  string(APPEND _consumer_link_flags " -fsanitize=address")
endif()
set(_package_targets TarvexGridPanel)
if(TARGET tarvex_gridpanel_designer)
  list(APPEND _package_targets tarvex_gridpanel_designer)
endif()
string(REPLACE ";" "," _package_targets "${_package_targets}")
add_test(NAME gridpanel_package
  COMMAND ${CMAKE_COMMAND}
    -DBUILD_DIR=${CMAKE_BINARY_DIR}
    -DTARGETS=${_package_targets}
    -DCONSUMER_DIR=${CMAKE_CURRENT_LIST_DIR}
    -DWORK_DIR=${CMAKE_BINARY_DIR}/tests/gridpanel_package
    -DGENERATOR=${CMAKE_GENERATOR}
    -DMAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
    -DCXX_COMPILER=${CMAKE_CXX_COMPILER}
    -DBUILD_TYPE=${CMAKE_BUILD_TYPE}
    "-DCXX_FLAGS=${_consumer_flags}"
    "-DLINK_FLAGS=${_consumer_link_flags}"
    -P ${CMAKE_CURRENT_LIST_DIR}/package_test.cmake)
set_tests_properties(gridpanel_package PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${TARVEX_LSAN_ENV}"
  TIMEOUT 900)
