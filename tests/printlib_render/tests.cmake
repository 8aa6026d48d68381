# Paging, page rendering and the preview window of the print library.
tarvex_test_folder(printlib_render_tests ${CMAKE_CURRENT_LIST_DIR} brevald_core)
