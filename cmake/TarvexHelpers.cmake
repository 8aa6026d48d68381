# A static library made of every source in a folder (sub-folders included),
# so that adding a file needs no edit here.
function(tarvex_folder_library name folder)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
    ${folder}/*.cpp ${folder}/*.h ${folder}/*.c)
  list(FILTER _srcs EXCLUDE REGEX "/app/")
  if(_srcs)
    add_library(${name} STATIC ${_srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  else()  # a folder whose first sources are still to come
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
  endif()
endfunction()

# One test program per folder under tests/, every *.cpp in it.
function(tarvex_test_folder name folder)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
  add_executable(${name} ${_srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main Qt6::Test)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TARVEX_SCHEMA=${CMAKE_SOURCE_DIR}/schema/schema.sql;TARVEX_BIN_DIR=${TARVEX_BIN_DIR};TARVEX_SOURCE_DIR=${CMAKE_SOURCE_DIR};${TARVEX_LSAN_ENV}"
    TIMEOUT 900)
endfunction()

# LeakSanitizer's settings for every test that runs sanitized: the suppressions of
# leaks that lie inside system libraries (the file says which and why).
set(TARVEX_LSAN_ENV
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/printlib_asan/lsan.supp:print_suppressions=0")
