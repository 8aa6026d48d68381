# Fuzzing the .xls reader (FreeXL underneath). The libFuzzer target (clang) compiles
# the reader's sources into itself; building and running it: README, "Fuzzing".
# The target parses in its own process, so FreeXL's own faults stop the run: add
#   -fork=1 -ignore_crashes=1
# to keep going past them. The corpus holds such a file (overlong_directory_name.xls),
# so its replay in CTest under AddressSanitizer (xls_reader_replay_asan) goes the
# program's way, through the child that survives it.
set(_xls_reader_dir ${CMAKE_SOURCE_DIR}/fuzz/xls_reader)
include(${CMAKE_SOURCE_DIR}/fuzz/sheet_reader_asan.cmake)

if(NOT TARGET xls_reader_replay_asan)
  add_executable(xls_reader_replay_asan
    ${_xls_reader_dir}/fuzz_xls_reader.cpp ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
  target_link_libraries(xls_reader_replay_asan PRIVATE sheet_reader_asan tarvex_core)
  target_compile_definitions(xls_reader_replay_asan PRIVATE XLS_FUZZ_THROUGH_CHILD)
  target_compile_options(xls_reader_replay_asan PRIVATE ${TARVEX_ASAN_TEST_FLAGS})
  target_link_options(xls_reader_replay_asan PRIVATE ${TARVEX_ASAN_TEST_LINK_FLAGS})
  set_target_properties(xls_reader_replay_asan PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME xls_reader_replay_asan COMMAND xls_reader_replay_asan ${_xls_reader_dir}/corpus)
  set_tests_properties(xls_reader_replay_asan PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1;${TARVEX_LSAN_ENV}")
endif()

if(NOT TARGET fuzz_xls_reader)
  tarvex_fuzz_target(fuzz_xls_reader
    SOURCES ${_xls_reader_dir}/fuzz_xls_reader.cpp ${_sheet_reader_srcs} LINK tarvex_core)
endif()
