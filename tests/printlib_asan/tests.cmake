# The built print library once more, loaded through the program's loader under
# AddressSanitizer and LeakSanitizer. A sanitized library can only be loaded into a
# sanitized program, so both sides get their own instrumented build here: the library
# from the same sources as libBrevald.so (with the same single export), the program
# side from the loader sources, running the same tests as printlib_tests.
# A tree built with TARVEX_ASAN runs printlib_tests sanitized already.
if(NOT TARVEX_ASAN AND NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
  set(_asan_compile ${TARVEX_ASAN_TEST_FLAGS})
  # Not the program folder: nothing may pick this library up in place of the real one.
  set(_asan_lib_dir ${CMAKE_BINARY_DIR}/tests/brevald_asan)

  # Everything libBrevald.so is made of, taken from the targets that build it: its
  # entry point, the library's sources and the shared pieces it links. A new source
  # in any of them is here without an edit.
  set(_brevald_srcs)
  foreach(_target Brevald brevald_core tarvex_common tarvex_platform)
    get_target_property(_srcs ${_target} SOURCES)
    list(APPEND _brevald_srcs ${_srcs})
  endforeach()
  add_library(brevald_asan SHARED ${_brevald_srcs})
  target_include_directories(brevald_asan PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(brevald_asan PRIVATE SI_NO_CONVERSION)
  target_compile_options(brevald_asan PRIVATE ${_asan_compile})
  target_link_options(brevald_asan PRIVATE -fsanitize=address
    "LINKER:--version-script=${CMAKE_SOURCE_DIR}/printlib/export/brevald.map")
  # GCC links its sanitizer runtime as a shared library, so the library can still be
  # required to resolve everything; clang leaves the runtime to the executable.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_link_options(brevald_asan PRIVATE "LINKER:--no-undefined")
  endif()
  target_link_libraries(brevald_asan PRIVATE
    Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport
    nlohmann_json::nlohmann_json PkgConfig::SIMPLEINI PkgConfig::SODIUM Cups::Cups)
  set_target_properties(brevald_asan PROPERTIES
    OUTPUT_NAME Brevald
    LIBRARY_OUTPUT_DIRECTORY ${_asan_lib_dir}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${CMAKE_SOURCE_DIR}/printlib/export/brevald.map)

  # The program side: the loader and what it stands on, instrumented as well.
  get_target_property(_common_srcs tarvex_common SOURCES)
  get_target_property(_platform_srcs tarvex_platform SOURCES)
  add_executable(printlib_asan_tests
    ${CMAKE_SOURCE_DIR}/tests/printlib/shared_library_test.cpp ${_common_srcs} ${_platform_srcs})
  target_include_directories(printlib_asan_tests PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(printlib_asan_tests PRIVATE ${_asan_compile})
  target_link_options(printlib_asan_tests PRIVATE -fsanitize=address)
  target_link_libraries(printlib_asan_tests PRIVATE
    Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Test GTest::gtest GTest::gtest_main
    nlohmann_json::nlohmann_json PkgConfig::SODIUM Cups::Cups)
  set_target_properties(printlib_asan_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_dependencies(printlib_asan_tests brevald_asan)

  # The shared tests find the library in TARVEX_BIN_DIR: here the folder of the
  # sanitized one.
  add_test(NAME printlib_asan_tests COMMAND printlib_asan_tests --gtest_brief=1
    --gtest_output=xml:${TARVEX_TEST_RESULTS}/printlib_asan_tests.xml
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set_tests_properties(printlib_asan_tests PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TARVEX_BIN_DIR=${_asan_lib_dir};TARVEX_SOURCE_DIR=${CMAKE_SOURCE_DIR};ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0;${TARVEX_LSAN_ENV}"
    TIMEOUT 900)
endif()
