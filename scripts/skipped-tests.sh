#!/usr/bin/env bash
# Lists the test cases that skipped themselves in the last run (GTEST_SKIP, with the
# reason each gave), read from the XML reports the test programs write into the
# folder given (build/tests/results). CTest counts a program whose cases ran or were
# skipped as passed; this list shows what was not checked.
set -euo pipefail
dir=${1:?usage: skipped-tests.sh FOLDER-OF-XML-REPORTS}
shopt -s nullglob
reports=("$dir"/*.xml)
((${#reports[@]})) || exit 0
awk '
  FNR == 1 { program = FILENAME; sub(/.*\//, "", program); sub(/\.xml$/, "", program) }
  /<testcase / && /result="skipped"/ {
    name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
    suite = $0; sub(/.* classname="/, "", suite); sub(/".*/, "", suite)
    pending = 1
    next
  }
  pending && /<skipped message="/ {
    why = $0; sub(/.*<skipped message="/, "", why); sub(/".*/, "", why)
    sub(/^[^&]*&#x0A;/, "", why)  # the file and line of the skip
    gsub(/&#x0A;/, " ", why); gsub(/&quot;/, "\"", why); gsub(/&apos;/, "\047", why)
    gsub(/&lt;/, "<", why); gsub(/&gt;/, ">", why); gsub(/&amp;/, "\\&", why)
    found = found "  " program ": " suite "." name (why == "" ? "" : " (" why ")") "\n"
    pending = 0
  }
  END { if (found != "") printf "\nSkipped test cases (not checked in this run):\n%s", found }
' "${reports[@]}"
