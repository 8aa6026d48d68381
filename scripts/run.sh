#!/usr/bin/env bash
# Sets everything up and starts Tarvex on a fresh database (kept between runs).
#
# The program runs from its own program folder, run/ at the project root (RUN_DIR sets
# another), which this script fills with the built program files: the database
# mysys.dll, the settings and the backups live there, outside the build folder, so a
# clean build never takes the shop's data with it. Data an earlier version of this
# script left in build/bin is moved there on the first run.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD_DIR=${BUILD_DIR:-build}
RUN_DIR=${RUN_DIR:-run}
case "$BUILD_DIR" in /*) BIN="$BUILD_DIR/bin" ;; *) BIN="$ROOT/$BUILD_DIR/bin" ;; esac
case "$RUN_DIR" in /*) RUN="$RUN_DIR" ;; *) RUN="$ROOT/$RUN_DIR" ;; esac

# The same line the program gives, before anything is built for nothing.
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "tarvex: 需要图形界面：请在桌面会话中启动（未设置 DISPLAY 或 WAYLAND_DISPLAY）" >&2
  exit 1
fi

bash scripts/install-deps.sh
# Only what the program needs; scripts/test.sh builds the tests and benchmarks.
bash scripts/build.sh tarvex Brevald Kestrup tarvex-seed
bash scripts/run-folder.sh "$BIN" "$RUN"
if [ ! -f "$RUN/mysys.dll" ]; then
  "$RUN/tarvex-seed" "$RUN/mysys.dll"
fi
cd "$RUN"
exec ./tarvex "$@"
