# Which download addresses the build takes for the online upgrade: cmake -P this file.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/UpgradeUrl.cmake)

set(taken
  "https://download.tarvex.example/tarvexdoc.fmy"
  "http://h:8080/a/b?x=1&y=%E4%B8%AD"
  "https://h")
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
set(failures 0)
foreach(url IN LISTS taken)
  tarvex_upgrade_url_fault("${url}" fault)
  if(fault)
    message(SEND_ERROR "refused but usable: ${url} (${fault})")
  endif()
endforeach()
foreach(url IN LISTS refused)
  tarvex_upgrade_url_fault("${url}" fault)
  if(NOT fault)
    message(SEND_ERROR "taken but unusable: ${url}")
  endif()
endforeach()
