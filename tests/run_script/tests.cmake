# scripts/run.sh with stubs in place of cmake and the program, and the program itself
# started without a display.
add_test(NAME run_script COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_script_test.sh ${CMAKE_SOURCE_DIR})
add_test(NAME no_display COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/no_display_test.sh $<TARGET_FILE:tarvex>)
