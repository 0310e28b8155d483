#!/usr/bin/env bash
# Installs the npm tools the tests run (the Khronos glTF validator, and
# puppeteer-core, which drives Debian's chromium for the page's test) into
# DIR (default: build/test-tools), from the locked versions of
# tools/validator/package-lock.json.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dir="${1:-$here/../build/test-tools}"
mkdir -p "$dir"
cp "$here/validator/package.json" "$here/validator/package-lock.json" "$here/validator/validate.js" "$dir/"
# Installed again whenever the lock changed since the last install.
if ! cmp -s "$dir/package-lock.json" "$dir/node_modules/.orvane-installed-lock" 2>/dev/null; then
  npm ci --prefix "$dir" --no-audit --no-fund --silent
  cp "$dir/package-lock.json" "$dir/node_modules/.orvane-installed-lock"
fi
