# Barcode tests: the library's own encoders against libzint, which serves only here as
# an independent oracle of the bar and space patterns.
find_library(ZINT_LIBRARY NAMES zint REQUIRED)
find_path(ZINT_INCLUDE_DIR zint.h REQUIRED)
tarvex_test_folder(barcode_tests ${CMAKE_CURRENT_LIST_DIR} brevald_core ${ZINT_LIBRARY})
target_include_directories(barcode_tests PRIVATE ${ZINT_INCLUDE_DIR})
