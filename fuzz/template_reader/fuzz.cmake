# Fuzzing the template reader. The libFuzzer target (clang) links an instrumented copy
# of the print library's core; building and running it: README, "Fuzzing".
# The corpus is replayed in CTest by printlib_model_tests and, under AddressSanitizer,
# by template_reader_replay_asan.
set(_template_reader_dir ${CMAKE_SOURCE_DIR}/fuzz/template_reader)

if(NOT TARGET template_reader_replay_asan)
  # The reader's own sources are built instrumented into the replay; the rest of the
  # library comes from brevald_core.
  file(GLOB _template_reader_model_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/printlib/model/*.cpp)
  add_executable(template_reader_replay_asan
    ${_template_reader_dir}/fuzz_template_reader.cpp ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp
    ${_template_reader_model_srcs})
  target_link_libraries(template_reader_replay_asan PRIVATE brevald_core)
  target_compile_options(template_reader_replay_asan PRIVATE ${TARVEX_ASAN_TEST_FLAGS})
  target_link_options(template_reader_replay_asan PRIVATE ${TARVEX_ASAN_TEST_LINK_FLAGS})
  set_target_properties(template_reader_replay_asan PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME template_reader_replay_asan COMMAND template_reader_replay_asan ${_template_reader_dir}/corpus)
  set_tests_properties(template_reader_replay_asan PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1;${TARVEX_LSAN_ENV}")
endif()

if(NOT TARGET fuzz_template_reader)
  tarvex_fuzz_target(fuzz_template_reader
    SOURCES ${_template_reader_dir}/fuzz_template_reader.cpp UNDER_TEST brevald_core)
endif()
