# The address the online upgrade hands to Kestrup, which downloads the new program from
# it. The program reads the compiled-in text as Latin-1 and passes it on a command line;
# Kestrup splits its parameter at the first "@". So the address is plain printable ASCII
# (a non-ASCII host or path would arrive garbled; percent-encode it) without blanks,
# quotes, backslashes or "@". Everything else it may hold, "#", ";", "$", "%", "?" and
# "&" among them, reaches the program byte for byte: the address travels in a generated
# header as a C++ string literal, never through the compiler's command line, where a
# "#" or ";" is cut off and a "$(" breaks the build.
#
# tarvex_upgrade_url_fault(url out): out is empty for a usable address, else the reason.
function(tarvex_upgrade_url_fault url out)
  set(fault "")
  if(NOT url MATCHES "^[!-~]+$")
    set(fault "TARVEX_UPGRADE_URL must be plain ASCII without blanks; percent-encode other characters")
  elseif(NOT url MATCHES "^https?://[^/@'\\\"]+(/[^@'\\\"]*)?$")
    set(fault "TARVEX_UPGRADE_URL must be an http or https address without quotes, backslashes or \"@\"")
  endif()
  set(${out} "${fault}" PARENT_SCOPE)
endfunction()

# tarvex_cxx_string_literal(text out): text as a C++ string literal whose bytes are
# text's own ("?" escaped, so that no pair of them reads as a trigraph).
function(tarvex_cxx_string_literal text out)
  string(REPLACE "\\" "\\\\" lit "${text}")
  string(REPLACE "\"" "\\\"" lit "${lit}")
  string(REPLACE "?" "\\?" lit "${lit}")
  set(${out} "\"${lit}\"" PARENT_SCOPE)
endfunction()

# tarvex_upgrade_url_header(url path): stops the configure with the reason when url is
# not usable, else writes the header at path defining `kBuildUpgradeUrl`. The file is
# rewritten only when its text changes, so a reconfigure rebuilds nothing by itself.
function(tarvex_upgrade_url_header url path)
  tarvex_upgrade_url_fault("${url}" fault)
  if(fault)
    message(FATAL_ERROR "${fault}")
  endif()
  tarvex_cxx_string_literal("${url}" lit)
  set(text "#pragma once\n// Written when the build is configured, from its setting TARVEX_UPGRADE_URL.\ninline constexpr char kBuildUpgradeUrl[] = ${lit};\n")
  set(old "")
  if(EXISTS "${path}")
    file(READ "${path}" old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE "${path}" "${text}")
  endif()
endfunction()
