# The grid panel component: markup, layout file, widgets; and the corpus replays of
# its fuzz targets.
tarvex_test_folder(gridpanel_tests ${CMAKE_CURRENT_LIST_DIR} tarvex_gridpanel)

include(${CMAKE_SOURCE_DIR}/fuzz/gridpanel_markup/fuzz.cmake)
include(${CMAKE_SOURCE_DIR}/fuzz/gridpanel_layout/fuzz.cmake)
