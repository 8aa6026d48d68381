# The grid panel component: markup, layout file, widgets; and the corpus replays of
# its fuzz targets.
tarvex_test_folder(gridpanel_tests ${CMAKE_CURRENT_LIST_DIR} tarvex_gridpanel)

include(${CMAKE_SOURCE_DIR}/fuzz/gridpanel_markup/fuzz.cmake)
include(${CMAKE_SOURCE_DIR}/fuzz/gridpanel_layout/fuzz.cmake)

# The Designer plugin, where it is built, is loaded as Designer would load it.
if(TARGET tarvex_gridpanel_designer)
  add_dependencies(gridpanel_tests tarvex_gridpanel_designer)
  target_compile_definitions(gridpanel_tests PRIVATE
    GRIDPANEL_DESIGNER_PLUGIN="$<TARGET_FILE:tarvex_gridpanel_designer>")
endif()
