# Fuzzing the grid panel's layout-file reader. The corpus replay runs in CTest with
# any compiler; the libFuzzer target (clang) links an instrumented copy of the grid
# panel. Building and running it: README, "Fuzzing".
set(_gridpanel_layout_dir ${CMAKE_SOURCE_DIR}/fuzz/gridpanel_layout)

add_executable(gridpanel_layout_replay ${_gridpanel_layout_dir}/fuzz_gridpanel_layout.cpp
  ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
target_link_libraries(gridpanel_layout_replay PRIVATE tarvex_gridpanel)
set_target_properties(gridpanel_layout_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_test(NAME gridpanel_layout_replay COMMAND gridpanel_layout_replay ${_gridpanel_layout_dir}/corpus)
set_tests_properties(gridpanel_layout_replay PROPERTIES ENVIRONMENT "${TARVEX_LSAN_ENV}")

tarvex_fuzz_target(fuzz_gridpanel_layout
  SOURCES ${_gridpanel_layout_dir}/fuzz_gridpanel_layout.cpp UNDER_TEST tarvex_gridpanel)
