# Entry printing: the data and templates of the entry editor, with the built print
# library for the full loop.
tarvex_test_folder(ledger_print_tests ${CMAKE_CURRENT_LIST_DIR} tarvex_ledger tarvex_bills tarvex_core tarvex_schema)
add_dependencies(ledger_print_tests Brevald)
