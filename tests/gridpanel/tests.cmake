# The grid panel component: markup, layout file, widgets; and the corpus replays of
# its fuzz targets.
tarvex_test_folder(gridpanel_tests ${CMAKE_CURRENT_LIST_DIR} tarvex_gridpanel)

include(${CMAKE_SOURCE_DIR}/fuzz/gridpanel_markup/fuzz.cmake)
include(${CMAKE_SOURCE_DIR}/fuzz/gridpanel_layout/fuzz.cmake)

# The Designer plugin, where it is built, is loaded as Designer would load it, and
# forms that use it are loaded as a program loads .ui files.
find_package(Qt6 QUIET COMPONENTS UiTools)
if(TARGET tarvex_gridpanel_designer AND TARGET Qt6::UiTools)
  add_dependencies(gridpanel_tests tarvex_gridpanel_designer)
  target_link_libraries(gridpanel_tests PRIVATE Qt6::UiTools)
  target_compile_definitions(gridpanel_tests PRIVATE
    GRIDPANEL_DESIGNER_PLUGIN="$<TARGET_FILE:tarvex_gridpanel_designer>")
endif()
