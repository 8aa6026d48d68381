#!/usr/bin/env bash
# scripts/run.sh as a user runs it, with cmake, the package query and the program
# replaced by stubs: what it builds, the program folder it fills and starts from, and
# the data an earlier run left in the build folder.
#
#   run_script_test.sh SOURCE_DIR
set -uo pipefail
SRC=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
expect_file() {  # path content
  if [ ! -f "$1" ]; then fail "$1 is missing"; return; fi
  if [ "$(cat "$1")" != "$2" ]; then fail "$1 holds '$(cat "$1")', not '$2'"; fi
}
expect_gone() { if [ -e "$1" ]; then fail "$1 was left behind"; fi; }

# Stubs. cmake records its calls and "builds" the program folder; the program and the
# seed tool record where they ran.
STUBS=$WORK/stubs
mkdir -p "$STUBS"
cat >"$STUBS/cmake" <<'STUB'
#!/usr/bin/env bash
echo "$*" >>"$STUB_LOG/cmake"
if [ "$1" = "--build" ]; then
  bin="$2/bin"
  mkdir -p "$bin"
  printf '#!/usr/bin/env bash\necho "$PWD" >"$STUB_LOG/tarvex"\n' >"$bin/tarvex"
  printf '#!/usr/bin/env bash\necho seeded >"$1"\n' >"$bin/tarvex-seed"
  chmod +x "$bin/tarvex" "$bin/tarvex-seed"
  echo "lib $STUB_BUILD" >"$bin/libBrevald.so"
  echo kestrup >"$bin/Kestrup"
  echo schema >"$bin/schema.sql"
fi
STUB
printf '#!/bin/sh\nprintf "install ok installed"\n' >"$STUBS/dpkg-query"
chmod +x "$STUBS/cmake" "$STUBS/dpkg-query"

# One run of run.sh in a fresh log; its exit code in $rc.
run_sh() {
  export STUB_LOG=$WORK/log
  rm -rf "$STUB_LOG"
  mkdir -p "$STUB_LOG"
  PATH="$STUBS:$PATH" BUILD_DIR="$WORK/build" RUN_DIR="$WORK/run" DISPLAY=:99 \
    bash "$SRC/scripts/run.sh" >"$WORK/out" 2>&1
  rc=$?
}
BIN=$WORK/build/bin
RUN=$WORK/run

# -- A first run: only the program's targets, and the program starts in its own folder
# on a fresh database.
export STUB_BUILD=1
run_sh
[ $rc -eq 0 ] || fail "first run ended with $rc: $(cat "$WORK/out")"
build_line=$(grep -e '^--build' "$STUB_LOG/cmake")
case "$build_line" in
  *"--target tarvex Brevald Kestrup tarvex-seed") ;;
  *) fail "run.sh built '$build_line', not the program's four targets" ;;
esac
expect_file "$STUB_LOG/tarvex" "$RUN"
expect_file "$RUN/mysys.dll" seeded
expect_file "$RUN/libBrevald.so" "lib 1"
expect_file "$RUN/schema.sql" schema
expect_gone "$BIN/mysys.dll"
if [ "$(stat -c %a "$RUN")" != 700 ]; then fail "the program folder is readable by others"; fi
if git -C "$SRC" rev-parse --is-inside-work-tree >/dev/null 2>&1 && ! git -C "$SRC" check-ignore -q run/mysys.dll; then
  fail "git does not ignore run/"
fi

# -- A rebuilt library reaches the program folder; the data stays as it is.
echo "bills" >"$RUN/mysys.dll"
export STUB_BUILD=2
run_sh
[ $rc -eq 0 ] || fail "second run ended with $rc: $(cat "$WORK/out")"
expect_file "$RUN/libBrevald.so" "lib 2"
expect_file "$RUN/mysys.dll" bills

# -- Data an earlier run.sh left in the build folder moves to the program folder, the
# journal with its database.
rm -rf "$RUN"
mkdir -p "$BIN/backups"
echo old-db >"$BIN/mysys.dll"
echo old-journal >"$BIN/mysys.dll-journal"
echo kept >"$BIN/mysys.dll.bak"
echo settings >"$BIN/Tarvexset.ini"
echo layout >"$BIN/gridset.ini"
echo print >"$BIN/vkr_set.ini"
echo panel >"$BIN/KXGridPanelConfig.cfg"
echo backup >"$BIN/backup_20261201_120000.db"
echo auto >"$BIN/AutoBackup_20261201_120000.db"
run_sh
[ $rc -eq 0 ] || fail "moving run ended with $rc: $(cat "$WORK/out")"
expect_file "$RUN/mysys.dll" old-db
expect_file "$RUN/mysys.dll-journal" old-journal
expect_file "$RUN/mysys.dll.bak" kept
expect_file "$RUN/Tarvexset.ini" settings
expect_file "$RUN/gridset.ini" layout
expect_file "$RUN/vkr_set.ini" print
expect_file "$RUN/KXGridPanelConfig.cfg" panel
expect_file "$RUN/backup_20261201_120000.db" backup
expect_file "$RUN/AutoBackup_20261201_120000.db" auto
for f in mysys.dll mysys.dll-journal mysys.dll.bak Tarvexset.ini gridset.ini vkr_set.ini KXGridPanelConfig.cfg \
  backup_20261201_120000.db AutoBackup_20261201_120000.db; do
  expect_gone "$BIN/$f"
done
grep -q "backups/ is not part of the build" "$WORK/out" || fail "no word about the folder left in the build folder"
rmdir "$BIN/backups"

# -- A database in both places: neither is overwritten, the build folder's lands beside
# the program folder's under a new name, its journal with it.
echo newer-db >"$RUN/mysys.dll"
echo newer-settings >"$RUN/Tarvexset.ini"
echo stray-db >"$BIN/mysys.dll"
echo stray-journal >"$BIN/mysys.dll-journal"
echo stray-settings >"$BIN/Tarvexset.ini"
echo taken >"$RUN/Tarvexset.ini.from-build"
run_sh
[ $rc -eq 0 ] || fail "clashing run ended with $rc: $(cat "$WORK/out")"
expect_file "$RUN/mysys.dll" newer-db
expect_file "$RUN/mysys.dll.from-build" stray-db
expect_file "$RUN/mysys.dll.from-build-journal" stray-journal
expect_file "$RUN/Tarvexset.ini" newer-settings
expect_file "$RUN/Tarvexset.ini.from-build" taken
expect_file "$RUN/Tarvexset.ini.from-build-2" stray-settings
expect_gone "$BIN/mysys.dll"
expect_gone "$BIN/Tarvexset.ini"
grep -q "mysys.dll.from-build" "$WORK/out" || fail "the renamed database was not named"

# -- A program that still holds the build folder's database open: nothing moves and
# the program is not started.
echo open-db >"$BIN/mysys.dll"
( exec 3<"$BIN/mysys.dll"; touch "$WORK/holding"; exec sleep 600 ) &
holder=$!
for _ in $(seq 1 600); do [ -f "$WORK/holding" ] && break; sleep 0.1; done
run_sh
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null
[ $rc -ne 0 ] || fail "run.sh went on while the database in the build folder was open"
expect_file "$BIN/mysys.dll" open-db
[ -f "$STUB_LOG/tarvex" ] && fail "the program started while the old one held its database"
grep -q "still runs from" "$WORK/out" || fail "no word about the running program: $(cat "$WORK/out")"
rm -f "$BIN/mysys.dll"

# -- Without a display: one line, and nothing is built.
export STUB_LOG=$WORK/log
rm -rf "$STUB_LOG"
mkdir -p "$STUB_LOG"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$STUBS:$PATH" BUILD_DIR="$WORK/build" RUN_DIR="$WORK/run" \
  bash "$SRC/scripts/run.sh" >"$WORK/out" 2>&1
rc=$?
[ $rc -ne 0 ] || fail "run.sh without a display ended with 0"
[ "$(wc -l <"$WORK/out")" -eq 1 ] || fail "run.sh without a display said: $(cat "$WORK/out")"
grep -q "DISPLAY" "$WORK/out" || fail "the line does not name DISPLAY: $(cat "$WORK/out")"
[ -f "$STUB_LOG/cmake" ] && fail "run.sh built without a display"

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
