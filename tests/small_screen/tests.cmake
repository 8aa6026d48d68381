# The windows' fit tests again, on a 1024 x 600 screen (the offscreen platform's own
# screen is 800 x 600): each window lies on the free area with its buttons in reach.
set(_small_screen "offscreen:configfile=${CMAKE_CURRENT_LIST_DIR}/screen-1024x600.json")
foreach(_program bills_editor_tests printlib_windows_tests products_tests ledger_entries_tests)
  add_test(NAME small_screen_${_program} COMMAND ${_program} --gtest_brief=1 --gtest_filter=*FitTheScreen*:*FitsTheScreen*
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set_tests_properties(small_screen_${_program} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=${_small_screen};TARVEX_SCHEMA=${CMAKE_SOURCE_DIR}/schema/schema.sql;TARVEX_BIN_DIR=${TARVEX_BIN_DIR};TARVEX_SOURCE_DIR=${CMAKE_SOURCE_DIR};${TARVEX_LSAN_ENV}"
    TIMEOUT 300)
endforeach()
