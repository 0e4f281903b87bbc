#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless. Exits non-zero on
# any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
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

bash scripts/build.sh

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
cmake -S . -B build -DKESTRIMO_TEST_DISPLAY="$TEST_DISPLAY" >/dev/null

status=0
ctest --test-dir build -j"$(nproc)" --output-on-failure || status=$?
if ! kill -0 "$XVFB_PID" 2>/dev/null; then
  echo "Xvfb stopped during the tests:" >&2
  cat "$XVFB_DIR/log" >&2
  status=1
fi
exit "$status"
