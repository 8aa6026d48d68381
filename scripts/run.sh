#!/usr/bin/env bash
# Sets everything up and starts Tarvex on a fresh database (kept between runs).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BIN="$PWD/${BUILD_DIR:-build}/bin"
if [ ! -f "$BIN/mysys.dll" ]; then
  "$BIN/tarvex-seed" "$BIN/mysys.dll"
fi
cd "$BIN"
exec ./tarvex "$@"
