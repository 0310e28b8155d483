#!/usr/bin/env bash
# Installs the npm tools the tests run (the Khronos glTF validator) into
# DIR (default: build/test-tools), from the locked versions of
# tools/validator/package-lock.json.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dir="${1:-$here/../build/test-tools}"
mkdir -p "$dir"
cp "$here/validator/package.json" "$here/validator/package-lock.json" "$here/validator/validate.js" "$dir/"
if [ ! -f "$dir/node_modules/gltf-validator/package.json" ]; then
  npm ci --prefix "$dir" --no-audit --no-fund --silent
fi
