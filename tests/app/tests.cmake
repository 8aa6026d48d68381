tarvex_test_folder(app_tests ${CMAKE_CURRENT_LIST_DIR} tarvex_app tarvex_schema)
