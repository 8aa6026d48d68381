# Printable items, page model and template format of the print library.
tarvex_test_folder(printlib_model_tests ${CMAKE_CURRENT_LIST_DIR} brevald_core PkgConfig::SQLITE3)
target_compile_definitions(printlib_model_tests PRIVATE
  TEMPLATE_CORPUS_DIR="${CMAKE_SOURCE_DIR}/fuzz/template_reader/corpus")

include(${CMAKE_SOURCE_DIR}/fuzz/template_reader/fuzz.cmake)
