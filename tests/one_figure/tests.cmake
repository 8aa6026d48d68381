# One amount, one figure: a bill through the editor's logic, the lists, the statistics
# and the print library's paging, in one program.
tarvex_test_folder(one_figure_tests ${CMAKE_CURRENT_LIST_DIR} tarvex_app brevald_core tarvex_schema)
