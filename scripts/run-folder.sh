#!/usr/bin/env bash
# Fills the program folder RUN with the program files built into BIN, and moves the
# shop's data that an earlier run left in BIN (the database and its companions, the
# settings files, backups) into RUN: a build folder is deleted on every clean build,
# the data must not go with it.
#
#   bash scripts/run-folder.sh BIN RUN
#
# Nothing is overwritten: a file whose name RUN already holds lands beside it under a
# new name, and the script says so. It refuses to move anything while a program still
# runs from BIN or holds its database open.
set -euo pipefail
BIN=$1
RUN=$2

# What the program needs beside itself: the print library, the updater, the seed
# tool and its schema.
PROGRAM_FILES=(tarvex libBrevald.so Kestrup tarvex-seed schema.sql)

if [ ! -d "$RUN" ]; then
  mkdir -p "$RUN"
  chmod 700 "$RUN"
fi

for f in "${PROGRAM_FILES[@]}"; do
  if [ ! -f "$BIN/$f" ]; then
    echo "run-folder: $BIN/$f is missing; build the program first" >&2
    exit 1
  fi
  if ! cmp -s "$BIN/$f" "$RUN/$f"; then
    # Through a new file and a rename: the program file may be running.
    cp -p "$BIN/$f" "$RUN/.$f.new"
    mv -f "$RUN/.$f.new" "$RUN/$f"
  fi
done

# The shop's data in BIN: the database with its journal, backup and damaged copies,
# the settings and layout files, and backups written there.
shopt -s nullglob
data=()
for f in "$BIN"/mysys.dll* "$BIN"/*.ini "$BIN"/*.cfg "$BIN"/*.db; do
  if [ -f "$f" ]; then data+=("$f"); fi
done
# A folder in BIN is none of the build's: most likely a backup folder made there. Its
# path is stored in the database, so it is left for the user to move and choose again.
for d in "$BIN"/*/; do
  echo "run-folder: $d is not part of the build: move it out of the build folder yourself" \
    "(and choose it again in 数据库备份还原 if it is the automatic backup folder)" >&2
done
shopt -u nullglob
if [ ${#data[@]} -eq 0 ]; then exit 0; fi

# A program still running from BIN (or holding its database open) would go on writing
# there, and its journal would be left behind.
bin_abs=$(cd "$BIN" && pwd -P)
holder=$(find /proc/[0-9]*/exe /proc/[0-9]*/fd -maxdepth 1 \( -lname "$bin_abs/tarvex" -o -lname "$bin_abs/mysys.dll*" \) \
  2>/dev/null | head -n 1 || true)
if [ -n "$holder" ]; then
  pid=${holder#/proc/}
  echo "run-folder: Tarvex still runs from $BIN (process ${pid%%/*}); close it, then start again" >&2
  exit 1
fi

# A free name in RUN for name: name itself, else name.from-build, name.from-build-2, ...
free_name() {
  local name=$1 n=2
  if [ ! -e "$RUN/$name" ]; then echo "$name"; return; fi
  local alt="$name.from-build"
  while [ -e "$RUN/$alt" ]; do alt="$name.from-build-$n"; n=$((n + 1)); done
  echo "$alt"
}

move_one() {
  local from=$1 to=$2
  mv -n "$from" "$RUN/$to"
  if [ -e "$from" ]; then
    echo "run-folder: could not move $from to $RUN/$to" >&2
    exit 1
  fi
  if [ "$to" != "$(basename "$from")" ]; then
    echo "run-folder: $RUN already held $(basename "$from"); the one from $BIN is now $RUN/$to"
  fi
}

# The database first, its journal files under the name the database takes, so that
# a journal left by an interrupted write stays with its database.
db_name=mysys.dll
if [ -f "$BIN/mysys.dll" ]; then
  db_name=$(free_name mysys.dll)
  for suffix in -journal -wal -shm; do
    if [ -f "$BIN/mysys.dll$suffix" ]; then move_one "$BIN/mysys.dll$suffix" "$db_name$suffix"; fi
  done
  move_one "$BIN/mysys.dll" "$db_name"
fi
for f in "${data[@]}"; do
  if [ ! -f "$f" ]; then continue; fi  # moved with the database
  move_one "$f" "$(free_name "$(basename "$f")")"
done
echo "run-folder: the data from $BIN is now in $RUN"
