# Which download addresses the build takes for the online upgrade, and that every one
# it takes reaches the program byte for byte:
#   cmake -DCXX=<C++ compiler> -DWORK=<scratch folder> -P this file
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/UpgradeUrl.cmake)

# Each in its own argument: some hold ";", which would split a list.
set(taken_count 0)
foreach(url IN ITEMS
    "https://download.tarvex.example/tarvexdoc.fmy"
    "http://h:8080/a/b?x=1&y=%E4%B8%AD"
    "https://h"
    "https://h/tarvexdoc.fmy#part"
    "https://h/a;b/tarvexdoc.fmy;v=2"
    "https://h/$(id)/\${HOME}/$$x"
    "https://h/%25%3B%23?q=a%20b&r=??=&s=%"
    "https://h/a?b&c=d#e;f$g")
  set(taken_${taken_count} "${url}")
  math(EXPR taken_count "${taken_count} + 1")
endforeach()
# A quote would end the text it is passed in; non-ASCII would reach Kestrup garbled.
set(refused
  "https://h/it's"
  "https://下载.example/x"
  "https://h/中文.fmy"
  "https://h/a b"
  "https://h/a\tb"
  "https://h/a\"b"
  "https://h/a\\b"
  "https://u@h/x"
  "ftp://h/x"
  "")
foreach(url IN LISTS refused)
  tarvex_upgrade_url_fault("${url}" fault)
  if(NOT fault)
    message(SEND_ERROR "taken but unusable: ${url}")
  endif()
endforeach()

math(EXPR last "${taken_count} - 1")
foreach(i RANGE ${last})
  tarvex_upgrade_url_fault("${taken_${i}}" fault)
  if(fault)
    message(FATAL_ERROR "refused but usable: ${taken_${i}} (${fault})")
  endif()
endforeach()

# Each address taken goes through the header the build writes into a program that
# prints it; what the program prints must be the address itself.
file(REMOVE_RECURSE "${WORK}")
foreach(i RANGE ${last})
  tarvex_upgrade_url_header("${taken_${i}}" "${WORK}/${i}/upgrade_url.h")
  file(APPEND "${WORK}/print.cpp" "namespace u${i} {\n#include \"${i}/upgrade_url.h\"\n}\n")
endforeach()
file(APPEND "${WORK}/print.cpp" "#include <cstdio>\n#include <cstdlib>\nint main(int, char** argv) {\n  const char* urls[] = {")
foreach(i RANGE ${last})
  file(APPEND "${WORK}/print.cpp" "u${i}::kBuildUpgradeUrl, ")
endforeach()
file(APPEND "${WORK}/print.cpp" "};\n  std::fputs(urls[std::atoi(argv[1])], stdout);\n}\n")
execute_process(COMMAND "${CXX}" -std=c++20 -Wall -Werror -o print print.cpp
  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the generated headers do not compile:\n${err}")
endif()
foreach(i RANGE ${last})
  execute_process(COMMAND "${WORK}/print" ${i} OUTPUT_VARIABLE printed RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT printed STREQUAL taken_${i})
    message(SEND_ERROR "${taken_${i}} reached the program as ${printed}")
  endif()
endforeach()
