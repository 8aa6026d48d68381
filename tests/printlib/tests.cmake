# The print library's helpers and entry point, the program's loader, and the built
# shared library itself.
tarvex_test_folder(printlib_tests ${CMAKE_CURRENT_LIST_DIR} brevald_core tarvex_common tarvex_platform)
add_dependencies(printlib_tests Brevald)

include(${CMAKE_SOURCE_DIR}/fuzz/json_grid/fuzz.cmake)
