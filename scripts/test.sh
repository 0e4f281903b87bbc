#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless. Exits non-zero on
# any failure.
#
#   scripts/test.sh             the plain build in ./build (what CI runs)
#   scripts/test.sh --sanitize  the whole suite built with AddressSanitizer and
#                               UndefinedBehaviorSanitizer in ./build-asan
#
# Under --sanitize any address or undefined-behaviour finding ends its test with the
# report and fails it. Leak detection is off: the tests run inside Qt, whose plugins,
# fonts (fontconfig), GStreamer and WebKit keep one-off allocations until the process
# ends, so a leak report is mostly noise, and since every test function is called from
# Qt no suppression by library could tell the client's own leaks from it. Options given
# in ASAN_OPTIONS or UBSAN_OPTIONS come after these defaults and so win over them
# (ASAN_OPTIONS=detect_leaks=1 scripts/test.sh --sanitize for a leak report).
set -euo pipefail
cd "$(dirname "$0")/.."

SANITIZE=""
case "${1:-}" in
  "") ;;
  --sanitize) SANITIZE=1 ;;
  *)
    echo "usage: scripts/test.sh [--sanitize]" >&2
    exit 2
    ;;
esac
BUILD_DIR=build
if [ -n "$SANITIZE" ]; then
  BUILD_DIR=build-asan
  export ASAN_OPTIONS="detect_leaks=0:halt_on_error=1:check_initialization_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
fi

bash scripts/install-deps.sh

# Tests that need a real X server (OpenGL, video) share one Xvfb of this run's own.
# The server picks a free display number itself and reports it once it accepts
# clients, so a stale socket or lock left in /tmp by an earlier server is never
# mistaken for a running one.
XVFB_DIR=$(mktemp -d)
XVFB_PID=""
cleanup() {
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
  rm -rf "$XVFB_DIR"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$XVFB_DIR/display" 2>"$XVFB_DIR/log" &
XVFB_PID=$!

if [ -n "$SANITIZE" ]; then
  cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRIMO_SANITIZE=ON >/dev/null
  cmake --build "$BUILD_DIR" -j"$(nproc)"
else
  bash scripts/build.sh
fi

for _ in $(seq 1 300); do
  [ -s "$XVFB_DIR/display" ] && break
  if ! kill -0 "$XVFB_PID" 2>/dev/null; then
    echo "Xvfb did not start:" >&2
    cat "$XVFB_DIR/log" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$XVFB_DIR/display" ]; then
  echo "Xvfb did not report a display within 30 s:" >&2
  cat "$XVFB_DIR/log" >&2
  exit 1
fi
TEST_DISPLAY=":$(head -n1 "$XVFB_DIR/display")"
echo "Display tests run on Xvfb $TEST_DISPLAY."
cmake -S . -B "$BUILD_DIR" -DKESTRIMO_TEST_DISPLAY="$TEST_DISPLAY" >/dev/null

status=0
ctest --test-dir "$BUILD_DIR" -j"$(nproc)" --output-on-failure || status=$?
if ! kill -0 "$XVFB_PID" 2>/dev/null; then
  echo "Xvfb stopped during the tests:" >&2
  cat "$XVFB_DIR/log" >&2
  status=1
fi
exit "$status"
