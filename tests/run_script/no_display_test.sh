#!/usr/bin/env bash
# The program started where there is no display says so in one line and ends, instead
# of Qt's abort about platform plugins.
#
#   no_display_test.sh PROGRAM
set -uo pipefail
out=$(mktemp)
trap 'rm -f "$out"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$1" >"$out" 2>&1
rc=$?
status=0
if [ $rc -ne 1 ]; then echo "FAILED: ended with $rc, not 1"; status=1; fi
if [ "$(wc -l <"$out")" -ne 1 ]; then echo "FAILED: said more than one line"; status=1; fi
if ! grep -q "需要图形界面.*DISPLAY.*WAYLAND_DISPLAY" "$out"; then echo "FAILED: the line does not name the cause"; status=1; fi
cat "$out"
exit $status
