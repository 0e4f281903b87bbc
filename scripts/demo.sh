#!/usr/bin/env bash
# Installs what is missing, builds, starts the stand-in web service with its sample
# studio on loopback and starts the client against it. Ctrl+C (or closing the
# client) stops both.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh

PORT=18080
mkdir -p .demo
./build/standin/standin-demo --port "$PORT" --data "$PWD/.demo" &
STANDIN_PID=$!
trap 'kill $STANDIN_PID 2>/dev/null || true' EXIT
sleep 1

cd .demo
"../build/Kestrimo-选片系统"
