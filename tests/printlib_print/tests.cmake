# The print dialog, the print loop and the page setup, on an offscreen surface.
tarvex_test_folder(printlib_print_tests ${CMAKE_CURRENT_LIST_DIR} brevald_core)
