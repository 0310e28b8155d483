#!/usr/bin/env bash
# Sets up a fresh machine if needed, builds, and splits the built-in demo
# arm at its middle bone, printing the report. Each stage prints one line;
# a stage's own output is shown only when it fails.
#   tools/demo.sh [orvane split options...]
set -euo pipefail
cd "$(dirname "$0")/.."

log=$(mktemp)
trap 'rm -f "$log"' EXIT

# stage TITLE COMMAND...: runs COMMAND into the log, prints "TITLE... done",
# or on failure the log and exits with the command's code.
stage() {
  local title=$1
  shift
  printf '%s... ' "$title"
  if "$@" >"$log" 2>&1; then
    echo "done"
  else
    local code=$?
    echo "failed:"
    cat "$log"
    exit "$code"
  fi
}

stage "Checking the packages the build needs" tools/install-deps.sh
stage "Configuring (build/)" cmake --preset release
stage "Building the module and the runner" cmake --build build -j "$(nproc)" --target orvane
echo
exec build/orvane split "$@"
