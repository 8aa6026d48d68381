# The address the online upgrade hands to Kestrup, which downloads the new program from
# it. The program reads the compiled-in text as Latin-1 and passes it on a command line;
# Kestrup splits its parameter at the first "@". So the address is plain printable ASCII
# (a non-ASCII host or path would arrive garbled; percent-encode it) without blanks,
# quotes, backslashes or "@".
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
