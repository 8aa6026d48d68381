# The spreadsheet reader, with fixtures written at test time; the import of sheets into
# the tables; and the corpus replays of the reader's two fuzz targets.
tarvex_test_folder(import_tests ${CMAKE_CURRENT_LIST_DIR} tarvex_core tarvex_schema)

include(${CMAKE_SOURCE_DIR}/fuzz/xlsx_reader/fuzz.cmake)
include(${CMAKE_SOURCE_DIR}/fuzz/xls_reader/fuzz.cmake)
