# Fuzzing the grid panel's markup. The corpus replay runs in CTest with any compiler.
# The libFuzzer target exists when the compiler is clang; build a tree for it with
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTARVEX_ASAN=ON
#   -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
# and run  build-fuzz/fuzz/fuzz_gridpanel_markup -max_total_time=300
#   -dict=fuzz/gridpanel_markup/markup.dict <scratch dir> fuzz/gridpanel_markup/corpus
set(_gridpanel_markup_dir ${CMAKE_SOURCE_DIR}/fuzz/gridpanel_markup)

add_executable(gridpanel_markup_replay ${_gridpanel_markup_dir}/fuzz_gridpanel_markup.cpp
  ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
target_link_libraries(gridpanel_markup_replay PRIVATE tarvex_gridpanel)
set_target_properties(gridpanel_markup_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_test(NAME gridpanel_markup_replay COMMAND gridpanel_markup_replay ${_gridpanel_markup_dir}/corpus)
set_tests_properties(gridpanel_markup_replay PROPERTIES ENVIRONMENT "${TARVEX_LSAN_ENV}")

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(fuzz_gridpanel_markup ${_gridpanel_markup_dir}/fuzz_gridpanel_markup.cpp)
  target_link_libraries(fuzz_gridpanel_markup PRIVATE tarvex_gridpanel)
  target_compile_options(fuzz_gridpanel_markup PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_gridpanel_markup PRIVATE -fsanitize=fuzzer)
  set_target_properties(fuzz_gridpanel_markup PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endif()
