# Fuzzing the grid panel's layout-file reader. The corpus replay runs in CTest with
# any compiler. The libFuzzer target exists when the compiler is clang; build a tree
# for it as fuzz/gridpanel_markup/fuzz.cmake tells and run
#   build-fuzz/fuzz/fuzz_gridpanel_layout -max_total_time=300
#   -dict=fuzz/gridpanel_layout/layout.dict <scratch dir> fuzz/gridpanel_layout/corpus
set(_gridpanel_layout_dir ${CMAKE_SOURCE_DIR}/fuzz/gridpanel_layout)

add_executable(gridpanel_layout_replay ${_gridpanel_layout_dir}/fuzz_gridpanel_layout.cpp
  ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
target_link_libraries(gridpanel_layout_replay PRIVATE tarvex_gridpanel)
set_target_properties(gridpanel_layout_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_test(NAME gridpanel_layout_replay COMMAND gridpanel_layout_replay ${_gridpanel_layout_dir}/corpus)
set_tests_properties(gridpanel_layout_replay PROPERTIES ENVIRONMENT "${TARVEX_LSAN_ENV}")

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(fuzz_gridpanel_layout ${_gridpanel_layout_dir}/fuzz_gridpanel_layout.cpp)
  target_link_libraries(fuzz_gridpanel_layout PRIVATE tarvex_gridpanel)
  target_compile_options(fuzz_gridpanel_layout PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_gridpanel_layout PRIVATE -fsanitize=fuzzer)
  set_target_properties(fuzz_gridpanel_layout PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endif()
