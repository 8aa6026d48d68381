# The updater's logic, its download against a local test server, and its window.
tarvex_test_folder(updater_tests ${CMAKE_CURRENT_LIST_DIR} kestrup_core)
add_dependencies(updater_tests kestrup_sign)
target_compile_definitions(updater_tests PRIVATE KESTRUP_SIGN_PATH="$<TARGET_FILE:kestrup_sign>")
