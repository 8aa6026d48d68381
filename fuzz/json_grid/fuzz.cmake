# Fuzzing the data-table reader. The corpus replay runs in CTest with any compiler.
# The libFuzzer target exists when the compiler is clang; build the tree for it with
#   CC=clang CXX=clang++ cmake -DTARVEX_ASAN=ON \
#     -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link ...
# and run  fuzz_json_grid -max_total_time=300 <scratch dir> fuzz/json_grid/corpus
set(_json_grid_dir ${CMAKE_SOURCE_DIR}/fuzz/json_grid)

add_executable(json_grid_replay ${_json_grid_dir}/fuzz_json_grid.cpp ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
target_link_libraries(json_grid_replay PRIVATE brevald_core)
set_target_properties(json_grid_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_test(NAME json_grid_replay COMMAND json_grid_replay ${_json_grid_dir}/corpus)
# Sanitized when the whole tree is (TARVEX_ASAN).
set_tests_properties(json_grid_replay PROPERTIES ENVIRONMENT "${TARVEX_LSAN_ENV}")

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(fuzz_json_grid ${_json_grid_dir}/fuzz_json_grid.cpp)
  target_link_libraries(fuzz_json_grid PRIVATE brevald_core)
  target_compile_options(fuzz_json_grid PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_json_grid PRIVATE -fsanitize=fuzzer)
  set_target_properties(fuzz_json_grid PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endif()
