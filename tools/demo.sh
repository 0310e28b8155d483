#!/usr/bin/env bash
# Sets up a fresh machine if needed, builds, and splits the built-in demo
# arm at its middle bone, printing the report.
#   tools/demo.sh [orvane split options...]
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build build -j "$(nproc)" --target orvane
exec build/orvane split "$@"
