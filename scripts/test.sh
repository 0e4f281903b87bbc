#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless. Exits non-zero on
# any failure.
#
#   scripts/test.sh             the plain build in ./build (what CI runs)
#   scripts/test.sh --sanitize  the whole suite built with AddressSanitizer and
#                               UndefinedBehaviorSanitizer in ./build-asan
#   scripts/test.sh --busy      the plain build, its tests run beside one busy process
#                               per core (a CPU loop each, ended when the script ends),
#                               as on a machine shared with other work
#   scripts/test.sh --busy=N    the same with N busy processes per core (a whole number,
#                               1 or more): --busy=3 is a machine three times
#                               oversubscribed, which every test must pass on
#
# The options may be combined (--sanitize --busy). A test must pass on a busy machine:
# --busy is the way to check that it does. The tests run with a temporary folder (TMPDIR)
# of their own, and the run fails when anything is left in it.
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
BUSY=""
usage() {
  echo "usage: scripts/test.sh [--sanitize] [--busy[=N]]" >&2
  exit 2
}
for arg in "$@"; do
  case "$arg" in
    --sanitize) SANITIZE=1 ;;
    --busy) BUSY=1 ;;
    --busy=*)
      BUSY=${arg#--busy=}
      # A whole number of busy processes per core, at least one.
      case "$BUSY" in
        '' | *[!0-9]*) usage ;;
      esac
      BUSY=$((10#$BUSY))
      [ "$BUSY" -ge 1 ] || usage
      ;;
    *) usage ;;
  esac
done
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
BUSY_PIDS=()
# The tests' temporary folder: fresh for the run, so whatever a test leaves in it shows.
TESTS_TMP=$(mktemp -d)
cleanup() {
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
  for pid in "${BUSY_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ "${#BUSY_PIDS[@]}" -gt 0 ]; then wait "${BUSY_PIDS[@]}" 2>/dev/null || true; fi
  chmod -R u+rwx "$TESTS_TMP" 2>/dev/null || true
  rm -rf "$XVFB_DIR" "$TESTS_TMP"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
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

if [ -n "$BUSY" ]; then
  # BUSY processes per core that only spin, started after the build so that they weigh
  # on the tests alone; each is ended by the exit trap.
  for _ in $(seq 1 $((BUSY * $(nproc)))); do
    bash -c 'while :; do :; done' &
    BUSY_PIDS+=("$!")
  done
  echo "The tests run beside ${#BUSY_PIDS[@]} busy processes."
fi

status=0
TMPDIR="$TESTS_TMP" ctest --test-dir "$BUILD_DIR" -j"$(nproc)" --output-on-failure || status=$?
# Every test removes what it made, also when it fails.
left=$(find "$TESTS_TMP" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort)
if [ -n "$left" ]; then
  echo "The tests left these in the temporary folder:" >&2
  echo "$left" >&2
  status=1
fi
if ! kill -0 "$XVFB_PID" 2>/dev/null; then
  echo "Xvfb stopped during the tests:" >&2
  cat "$XVFB_DIR/log" >&2
  status=1
fi
exit "$status"
