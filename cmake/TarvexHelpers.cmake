# Unity builds: most of a fresh build's time goes to reading the same Qt, standard
# library and JSON headers again for every source, so sources are compiled several to a
# unit. A library goes one folder to a unit (tarvex_unity_by_folder): a replay or fuzz
# target that compiles one folder's sources into itself then never meets those same
# definitions in a unit of the library that it pulls for something else. Test programs
# and the other targets go eight sources to a unit. -DTARVEX_UNITY=OFF compiles every
# source alone (the sanitized build does, so that a source which compiles only beside
# its neighbours is found).
option(TARVEX_UNITY "Compile sources several to a unit" ON)
if(TARVEX_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  # GCC takes the sources a unit includes for headers and warns of every class that
  # derives from one in an anonymous namespace (a test fixture): in a unit that is no
  # fault, each source is still read once.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
endif()

# Optimised builds with debug information (RelWithDebInfo, the default): GCC's variable
# tracking at assignments, which works out where an optimised variable lives at each
# instruction, took up to a fifth of a library unit's compile time (the core library
# as a whole: 7 % of its processor time). Without it the debug information keeps
# types, functions, lines and variables; a debugger only shows an optimised-out value
# somewhat more often.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CONFIG:RelWithDebInfo>>:-fno-var-tracking-assignments>)
endif()

function(tarvex_unity_by_folder target)
  if(NOT TARVEX_UNITY)
    return()
  endif()
  get_target_property(_dir ${target} SOURCE_DIR)
  get_target_property(_srcs ${target} SOURCES)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  foreach(_s ${_srcs})
    if(NOT _s MATCHES "\\.(cpp|c)$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${_s})
      set(_s ${_dir}/${_s})
    endif()
    get_filename_component(_folder ${_s} DIRECTORY)
    file(RELATIVE_PATH _group ${CMAKE_SOURCE_DIR} ${_folder})
    set_source_files_properties(${_s} PROPERTIES UNITY_GROUP "${_group}")
  endforeach()
endfunction()

# A static library made of every source in a folder (sub-folders included),
# so that adding a file needs no edit here.
function(tarvex_folder_library name folder)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
    ${folder}/*.cpp ${folder}/*.h ${folder}/*.c)
  list(FILTER _srcs EXCLUDE REGEX "/app/")
  if(_srcs)
    add_library(${name} STATIC ${_srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    tarvex_unity_by_folder(${name})
  else()  # a folder whose first sources are still to come
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
  endif()
endfunction()

# A shared library or plugin resolves every name it uses, so that one missing shows
# when it is linked, not when a program loads it. Sanitizer runtimes live in the
# executable, so only plain builds can insist on it.
function(tarvex_no_undefined target)
  if(NOT TARVEX_ASAN AND NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
    target_link_options(${target} PRIVATE "LINKER:--no-undefined")
  endif()
endfunction()

# Where the test programs write their XML reports.
set(TARVEX_TEST_RESULTS ${CMAKE_BINARY_DIR}/tests/results)

# One test program per folder under tests/, every *.cpp in it.
function(tarvex_test_folder name folder)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
  add_executable(${name} ${_srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main Qt6::Test)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  # The test code itself is compiled without optimisation: it is most of the build's
  # compile time, and what it tests (the libraries) stays optimised as it ships.
  # Line tables only (-g1): a failure's backtrace still names file and line, and full
  # debug information was a fifth of the time these units take.
  target_compile_options(${name} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O0 -g1>)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # The XML report lists the cases that skipped themselves: CTest only sees that the
  # program passed (scripts/skipped-tests.sh shows them after a run).
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 --gtest_output=xml:${TARVEX_TEST_RESULTS}/${name}.xml
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TARVEX_SCHEMA=${CMAKE_SOURCE_DIR}/schema/schema.sql;TARVEX_BIN_DIR=${TARVEX_BIN_DIR};TARVEX_SOURCE_DIR=${CMAKE_SOURCE_DIR};${TARVEX_LSAN_ENV}"
    TIMEOUT 900)
endfunction()

# How the sanitized copies that run among the tests are compiled (the print library
# and its loader, the readers the fuzz corpora are replayed through): -O1 as
# AddressSanitizer advises, its reports stay exact; line tables are all its reports use.
# A tree built under ThreadSanitizer cannot take AddressSanitizer beside it: there the
# copies are built as the rest of the tree, and their replays run under its sanitizer.
if(CMAKE_CXX_FLAGS MATCHES "sanitize=thread")
  set(TARVEX_ASAN_TEST_FLAGS)
  set(TARVEX_ASAN_TEST_LINK_FLAGS)
else()
  set(TARVEX_ASAN_TEST_FLAGS -fsanitize=address -fno-omit-frame-pointer -O1 -g1)
  set(TARVEX_ASAN_TEST_LINK_FLAGS -fsanitize=address)
endif()

# LeakSanitizer's settings for every test that runs sanitized: the suppressions of
# leaks that lie inside system libraries (the file says which and why).
set(TARVEX_LSAN_ENV
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/printlib_asan/lsan.supp:print_suppressions=0")

# libFuzzer targets. Each one arranges its own instrumentation, so a fuzz build never
# depends on how the tree was configured: the code under test is compiled for the
# fuzzer (coverage and AddressSanitizer) either as sources of the target itself or as
# an instrumented copy of its library; everything else stays as built. They exist when
# the compiler is clang; `cmake --build <dir> --target fuzzers` builds them alone.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  option(TARVEX_FUZZ "Build the libFuzzer targets" ON)
else()
  set(TARVEX_FUZZ OFF)
endif()
if(TARVEX_FUZZ AND NOT TARGET fuzzers)
  add_custom_target(fuzzers)
endif()
# Undefined behaviour stops a run as an address fault does, as in the sanitized suites.
set(TARVEX_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

# A copy of library `lib` named `lib`_fuzzed: the same sources, include folders,
# definitions and links, compiled for the fuzzer. Built only when a target needs it.
function(tarvex_fuzzed_copy lib)
  set(_copy ${lib}_fuzzed)
  if(TARGET ${_copy})
    return()
  endif()
  get_target_property(_dir ${lib} SOURCE_DIR)
  get_target_property(_srcs ${lib} SOURCES)
  set(_abs)
  foreach(_s ${_srcs})
    if(NOT IS_ABSOLUTE ${_s})
      set(_s ${_dir}/${_s})
    endif()
    list(APPEND _abs ${_s})
  endforeach()
  add_library(${_copy} STATIC EXCLUDE_FROM_ALL ${_abs})
  foreach(_prop INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS LINK_LIBRARIES
                INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_DEFINITIONS
                INTERFACE_LINK_LIBRARIES)
    get_target_property(_value ${lib} ${_prop})
    if(_value)
      set_property(TARGET ${_copy} PROPERTY ${_prop} "${_value}")
    endif()
  endforeach()
  target_compile_options(${_copy} PRIVATE ${TARVEX_FUZZ_FLAGS})
endfunction()

# tarvex_fuzz_target(<name> SOURCES <entry and sources under test>
#                    [UNDER_TEST <library>] [LINK <libraries>])
# The sources are compiled for the fuzzer; UNDER_TEST links the instrumented copy of
# that library in place of the library itself; LINK adds libraries as they are.
function(tarvex_fuzz_target name)
  if(NOT TARVEX_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "UNDER_TEST" "SOURCES;LINK" ${ARGN})
  set(_links ${F_LINK})
  if(F_UNDER_TEST)
    tarvex_fuzzed_copy(${F_UNDER_TEST})
    list(PREPEND _links ${F_UNDER_TEST}_fuzzed)
  endif()
  add_executable(${name} EXCLUDE_FROM_ALL ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${_links})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${TARVEX_FUZZ_FLAGS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(fuzzers ${name})
endfunction()

# Links with lld where it is installed: it links the many test programs in a
# fraction of the time and memory of the default linker.
option(TARVEX_LLD "Link with lld when it is installed" ON)
if(TARVEX_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" TARVEX_HAVE_LLD)
  if(TARVEX_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
