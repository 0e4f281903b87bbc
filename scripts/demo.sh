#!/usr/bin/env bash
# Installs what is missing, builds, starts the stand-in web service with its sample
# studio on loopback and starts the client against it. Ctrl+C (or closing the
# client) stops both.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Only what the demo runs: the client, the stand-in with its sample studio and the
# stand-in N8 tool (scripts/build.sh and scripts/test.sh build the tests and benches).
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target kestrimo standin-demo standin-n8tool

PORT=18080
# A port that already answers (another demo, another program) is refused: the stand-in
# would not start on it, and the client must not talk to whatever holds it.
if (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; then
  echo "Port $PORT is in use: the stand-in web service cannot start (is another demo running?)." >&2
  exit 1
fi
mkdir -p .demo
# Qt needs a private runtime folder; a session without one (root on a console, ssh)
# gets its own, owner-only, removed at exit. A desktop session keeps its own folder,
# where its sound server listens.
RUNTIME_DIR=""
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ]; then
  RUNTIME_DIR="$(mktemp -d "${TMPDIR:-/tmp}/kestrimo-runtime.XXXXXX")"
  chmod 0700 "$RUNTIME_DIR"
  export XDG_RUNTIME_DIR="$RUNTIME_DIR"
fi
STANDIN_PID=""
cleanup() {
  if [ -n "$STANDIN_PID" ]; then kill "$STANDIN_PID" 2>/dev/null || true; fi
  if [ -n "$RUNTIME_DIR" ]; then rm -rf -- "$RUNTIME_DIR"; fi
}
trap cleanup EXIT
./build/standin/standin-demo --port "$PORT" --data "$PWD/.demo" &
STANDIN_PID=$!
# Wait until the stand-in accepts connections, so the client's first request finds it.
ready=""
for _ in $(seq 1 100); do
  if ! kill -0 "$STANDIN_PID" 2>/dev/null; then break; fi
  if (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; then ready=1; break; fi
  sleep 0.1
done
if [ -z "$ready" ] || ! kill -0 "$STANDIN_PID" 2>/dev/null; then
  echo "The stand-in web service did not start (is port $PORT in use?)." >&2
  exit 1
fi

# The client's INI file for the demo (kept in .demo/config): the stand-in N8 layout tool
# under the key ViewGo of the section [N8], so that "N8选版" starts it.
mkdir -p .demo/config/Kestrimo
printf '[N8]\nViewGo=%s\n' "$PWD/build/standin/standin-n8tool" > .demo/config/Kestrimo/kestrimo.ini

cd .demo
XDG_CONFIG_HOME="$PWD/config" "../build/Kestrimo-选片系统"
