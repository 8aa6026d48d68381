# The import readers' sources compiled once under AddressSanitizer, for both replays of
# the reader corpora (.xlsx and .xls): their objects come before tarvex_core, so the
# rest of the program comes from there and the readers from here.
# _sheet_reader_srcs: the readers' sources, which the fuzz targets compile into
# themselves as well.
file(GLOB _sheet_reader_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/core/import/*.cpp)
if(NOT TARGET sheet_reader_asan)
  add_library(sheet_reader_asan OBJECT ${_sheet_reader_srcs})
  target_link_libraries(sheet_reader_asan PUBLIC tarvex_core)
  target_compile_options(sheet_reader_asan PRIVATE ${TARVEX_ASAN_TEST_FLAGS})
endif()
