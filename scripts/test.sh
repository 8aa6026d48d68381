#!/usr/bin/env bash
# Sets everything up, builds and runs every test, then lists the test cases that
# skipped themselves.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
BUILD_DIR=${BUILD_DIR:-build}
rm -rf "$BUILD_DIR/tests/results"
status=0
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" || status=$?
bash scripts/skipped-tests.sh "$BUILD_DIR/tests/results"
exit $status
