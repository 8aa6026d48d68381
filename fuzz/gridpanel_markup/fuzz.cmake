# Fuzzing the grid panel's markup. The corpus replay runs in CTest with any compiler;
# the libFuzzer target (clang) links an instrumented copy of the grid panel. Building
# and running it: README, "Fuzzing".
set(_gridpanel_markup_dir ${CMAKE_SOURCE_DIR}/fuzz/gridpanel_markup)

add_executable(gridpanel_markup_replay ${_gridpanel_markup_dir}/fuzz_gridpanel_markup.cpp
  ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
target_link_libraries(gridpanel_markup_replay PRIVATE tarvex_gridpanel)
set_target_properties(gridpanel_markup_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_test(NAME gridpanel_markup_replay COMMAND gridpanel_markup_replay ${_gridpanel_markup_dir}/corpus)
set_tests_properties(gridpanel_markup_replay PROPERTIES ENVIRONMENT "${TARVEX_LSAN_ENV}")

tarvex_fuzz_target(fuzz_gridpanel_markup
  SOURCES ${_gridpanel_markup_dir}/fuzz_gridpanel_markup.cpp UNDER_TEST tarvex_gridpanel)
