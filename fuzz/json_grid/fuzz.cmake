# Fuzzing the data-table reader. The corpus replay runs in CTest with any compiler;
# the libFuzzer target (clang) links an instrumented copy of the print library's core.
# Building and running it: README, "Fuzzing".
set(_json_grid_dir ${CMAKE_SOURCE_DIR}/fuzz/json_grid)

add_executable(json_grid_replay ${_json_grid_dir}/fuzz_json_grid.cpp ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
target_link_libraries(json_grid_replay PRIVATE brevald_core)
set_target_properties(json_grid_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_test(NAME json_grid_replay COMMAND json_grid_replay ${_json_grid_dir}/corpus)
# Sanitized when the whole tree is (TARVEX_ASAN).
set_tests_properties(json_grid_replay PROPERTIES ENVIRONMENT "${TARVEX_LSAN_ENV}")

tarvex_fuzz_target(fuzz_json_grid SOURCES ${_json_grid_dir}/fuzz_json_grid.cpp UNDER_TEST brevald_core)
