#!/usr/bin/env bash
# Builds everything with clang under a sanitizer into a folder of its own and runs
# every test there.
#   bash scripts/sanitize.sh [CTest arguments]
#     AddressSanitizer and UndefinedBehaviorSanitizer, in build-sanitize/. Any finding
#     stops the test it occurs in, which then fails.
#   bash scripts/sanitize.sh --thread [CTest arguments]
#     ThreadSanitizer, in build-tsan/. A test with a data race report fails. Qt's own
#     libraries are not instrumented, so a handoff through them (a queued call, Qt's
#     thread pool) looks like a race to the sanitizer: scripts/tsan.supp names the
#     steps of a queued call, scripts/tsan_qt_own.c drops the reports of Qt's work
#     between threads it started itself; nothing of ours is left out.
set -euo pipefail
cd "$(dirname "$0")/.."
MODE=address
if [[ "${1:-}" == "--thread" ]]; then
  MODE=thread
  shift
fi
JOBS=${JOBS:-$(nproc)}
if [[ $MODE == thread ]]; then
  BUILD_DIR=${BUILD_DIR:-build-tsan}
  FLAGS="-fsanitize=thread -fno-omit-frame-pointer"
  UNITY=ON  # the address mode already compiles every source alone
else
  BUILD_DIR=${BUILD_DIR:-build-sanitize}
  FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
  UNITY=OFF
fi
EXE_FLAGS=$FLAGS
if [[ $MODE == thread ]]; then
  # Every program gets the plain clone() and drops the reports of Qt's work between
  # its own threads (each file says why).
  mkdir -p "$BUILD_DIR"
  clang -O1 -fPIC -c scripts/tsan_clone.c -o "$BUILD_DIR/tsan_clone.o"
  clang -O1 -fPIC -c scripts/tsan_qt_own.c -o "$BUILD_DIR/tsan_qt_own.o"
  EXE_FLAGS="$FLAGS $(cd "$BUILD_DIR" && pwd)/tsan_clone.o $(cd "$BUILD_DIR" && pwd)/tsan_qt_own.o"
fi
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja \
  -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} -DTARVEX_BUILD_BENCH=OFF -DTARVEX_FUZZ=OFF -DTARVEX_UNITY=$UNITY \
  -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$EXE_FLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$FLAGS" \
  -DCMAKE_MODULE_LINKER_FLAGS="$FLAGS" ${CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"
export QT_QPA_PLATFORM=offscreen
if [[ $MODE == thread ]]; then
  # exitcode: a test that reported a race fails even when all its cases passed.
  # Qt's calls of the C library's memory functions stay checked: a copy Qt makes of
  # our memory is our memory's access (scripts/tsan.supp).
  # die_after_fork=0: the tests that run work under a file size limit fork the test
  # program, threads and all, and the child starts threads of its own (Qt's network
  # thread). The child is still checked and its reports printed.
  export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp:exitcode=66:second_deadlock_stack=1:history_size=4:die_after_fork=0"
else
  # intercept_tls_get_addr=0: clang 14's leak checker follows the thread-local blocks
  # of modules loaded at run time and, with this C library, reads a stale one once such
  # a module (the print library, loaded and unloaded for every print) is gone, and
  # crashes at exit after every case has passed. Those blocks hold no pointer of ours.
  export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:intercept_tls_get_addr=0
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
fi
rm -rf "$BUILD_DIR/tests/results"
status=0
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" "$@" || status=$?
bash scripts/skipped-tests.sh "$BUILD_DIR/tests/results"
exit $status
