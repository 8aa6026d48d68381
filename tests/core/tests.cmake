# The program's core; the seed tool's tests run the tool itself.
tarvex_test_folder(core_tests ${CMAKE_CURRENT_LIST_DIR} tarvex_core tarvex_schema)
add_dependencies(core_tests tarvex-seed)
