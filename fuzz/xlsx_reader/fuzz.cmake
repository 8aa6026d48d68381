# Fuzzing the .xlsx reader. The libFuzzer target (clang) compiles the reader's sources
# into itself; building and running it: README, "Fuzzing".
# The corpus is replayed in CTest under AddressSanitizer by xlsx_reader_replay_asan.
# The seeds are written by  import_fuzz_seeds fuzz/xlsx_reader/corpus fuzz/xls_reader/corpus
set(_xlsx_reader_dir ${CMAKE_SOURCE_DIR}/fuzz/xlsx_reader)
# The reader's own sources go into each target, so they carry its instrumentation;
# the rest comes from tarvex_core.
include(${CMAKE_SOURCE_DIR}/fuzz/sheet_reader_asan.cmake)

if(NOT TARGET xlsx_reader_replay_asan)
  add_executable(xlsx_reader_replay_asan
    ${_xlsx_reader_dir}/fuzz_xlsx_reader.cpp ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
  target_link_libraries(xlsx_reader_replay_asan PRIVATE sheet_reader_asan tarvex_core)
  target_include_directories(xlsx_reader_replay_asan PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(xlsx_reader_replay_asan PRIVATE ${TARVEX_ASAN_TEST_FLAGS})
  target_link_options(xlsx_reader_replay_asan PRIVATE ${TARVEX_ASAN_TEST_LINK_FLAGS})
  set_target_properties(xlsx_reader_replay_asan PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME xlsx_reader_replay_asan COMMAND xlsx_reader_replay_asan ${_xlsx_reader_dir}/corpus)
  set_tests_properties(xlsx_reader_replay_asan PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1;${TARVEX_LSAN_ENV}")

  add_executable(import_fuzz_seeds EXCLUDE_FROM_ALL ${_xlsx_reader_dir}/make_seeds.cpp)
  target_link_libraries(import_fuzz_seeds PRIVATE tarvex_core)
  target_include_directories(import_fuzz_seeds PRIVATE ${CMAKE_SOURCE_DIR}/tests)
endif()

if(NOT TARGET fuzz_xlsx_reader)
  tarvex_fuzz_target(fuzz_xlsx_reader
    SOURCES ${_xlsx_reader_dir}/fuzz_xlsx_reader.cpp ${_sheet_reader_srcs} LINK tarvex_core)
endif()
