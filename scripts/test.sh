#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless. Exits non-zero on
# any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh

# Tests that need a real X server share one Xvfb.
export KESTRIMO_TEST_DISPLAY=":99"
XVFB_PID=""
if [ ! -e /tmp/.X11-unix/X99 ]; then
  Xvfb :99 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  sleep 1
fi
cleanup() { if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi; }
trap cleanup EXIT

ctest --test-dir build -j"$(nproc)" --output-on-failure
