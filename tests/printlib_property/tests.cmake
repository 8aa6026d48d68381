# The item property editor of the print library, driven on the offscreen platform.
tarvex_test_folder(printlib_property_tests ${CMAKE_CURRENT_LIST_DIR} brevald_core)
