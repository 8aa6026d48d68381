# The print library's windows, driven on an offscreen surface.
tarvex_test_folder(printlib_windows_tests ${CMAKE_CURRENT_LIST_DIR} brevald_core)
