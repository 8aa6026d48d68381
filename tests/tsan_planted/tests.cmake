# The thread mode's proof that its suppressions hide no race of ours: a race of each
# kind planted on purpose, built only under ThreadSanitizer. A planted race passes
# only when the sanitizer reports it in the planted function; the handoff, which Qt
# orders, passes only when the program ends cleanly (a report exits 66), and only
# because of the suppressions: without them it must be reported.
if(CMAKE_CXX_FLAGS MATCHES "sanitize=thread")
  find_package(Threads REQUIRED)
  add_executable(tsan_planted ${CMAKE_CURRENT_LIST_DIR}/planted_races.cpp)
  target_link_libraries(tsan_planted PRIVATE Qt6::Core Threads::Threads)
  set_target_properties(tsan_planted PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  foreach(_kind plain queued direct handed)
    string(SUBSTRING ${_kind} 0 1 _first)
    string(TOUPPER ${_first} _first)
    string(SUBSTRING ${_kind} 1 -1 _rest)
    add_test(NAME tsan_planted_${_kind} COMMAND tsan_planted ${_kind})
    # The report's summary line names the function of the second access.
    set_tests_properties(tsan_planted_${_kind} PROPERTIES
      PASS_REGULAR_EXPRESSION "SUMMARY: ThreadSanitizer: data race [^\n]* in planted::${_first}${_rest}")
  endforeach()
  # Qt's memcpy on our memory: the report names Qt's copy, whichever thread came second.
  add_test(NAME tsan_planted_copied COMMAND tsan_planted copied)
  set_tests_properties(tsan_planted_copied PROPERTIES
    PASS_REGULAR_EXPRESSION "WARNING: ThreadSanitizer: data race.*QByteArray::QByteArray\\(char const\\*, long long\\).*SUMMARY: ThreadSanitizer: data race")
  add_test(NAME tsan_planted_handoff COMMAND tsan_planted handoff)
  add_test(NAME tsan_planted_handoff_unsuppressed COMMAND tsan_planted handoff)
  set_tests_properties(tsan_planted_handoff_unsuppressed PROPERTIES
    ENVIRONMENT "TSAN_OPTIONS=exitcode=66"
    PASS_REGULAR_EXPRESSION "WARNING: ThreadSanitizer: data race")
endif()
