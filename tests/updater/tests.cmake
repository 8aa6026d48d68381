# The updater's logic, its download against a local test server, and its window.
tarvex_test_folder(updater_tests ${CMAKE_CURRENT_LIST_DIR} kestrup_core)
