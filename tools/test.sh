#!/usr/bin/env bash
# Sets up a fresh machine if needed, builds everything and runs every test.
#   tools/test.sh [release|debug|sanitize] [extra cmake arguments...]
# The preset (CMakePresets.json, default release) says the build folder:
# build/, build-debug/ or build-sanitize/.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release}
shift || true

tools/install-deps.sh
cmake --preset "$preset" "$@"
cmake --build --preset "$preset" -j "$(nproc)"
ctest --preset "$preset" -j "$(nproc)"
