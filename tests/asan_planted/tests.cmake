# The address mode's proof that a finding in a child process is not lost: the readers
# built once more under AddressSanitizer with an overflow planted where the .xls
# child parses its file, and FreeXL given a freed block of ours to read. The test passes only when the program that had the child
# read a workbook ends with the child's report passed on; taken for a damaged file,
# the finding would be lost and the program exits 1. Not under ThreadSanitizer, whose
# tree cannot take AddressSanitizer beside it.
if(TARVEX_ASAN_TEST_FLAGS)
  file(GLOB _planted_reader_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/core/import/*.cpp)
  add_executable(asan_planted ${CMAKE_CURRENT_LIST_DIR}/planted_overflow.cpp ${_planted_reader_srcs})
  target_link_libraries(asan_planted PRIVATE tarvex_core)
  target_include_directories(asan_planted PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(asan_planted PRIVATE TARVEX_PLANTED_CHILD_OVERFLOW)
  target_compile_options(asan_planted PRIVATE ${TARVEX_ASAN_TEST_FLAGS})
  target_link_options(asan_planted PRIVATE ${TARVEX_ASAN_TEST_LINK_FLAGS})
  set_target_properties(asan_planted PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME asan_planted_child_overflow COMMAND asan_planted)
  set_tests_properties(asan_planted_child_overflow PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0"
    PASS_REGULAR_EXPRESSION "child process reported a sanitizer finding:.*AddressSanitizer: heap-buffer-overflow")
  # Found inside FreeXL, whose own faults are the file's, but on a freed block of ours.
  add_test(NAME asan_planted_freexl_reads_freed COMMAND asan_planted)
  set_tests_properties(asan_planted_freexl_reads_freed PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0;TARVEX_PLANTED=freexl-reads-freed"
    PASS_REGULAR_EXPRESSION "child process reported a sanitizer finding:.*AddressSanitizer: heap-use-after-free")
endif()
