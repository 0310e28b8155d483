#!/usr/bin/env bash
# Installs the npm packages the page is built with (three.js and esbuild)
# into DIR (default: build/page-tools), from the locked versions of
# page/package-lock.json.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
dir="${1:-$here/../build/page-tools}"
mkdir -p "$dir"
cp "$here/../page/package.json" "$here/../page/package-lock.json" "$dir/"
# Installed again whenever the lock changed since the last install.
if ! cmp -s "$dir/package-lock.json" "$dir/node_modules/.orvane-installed-lock" 2>/dev/null; then
  npm ci --prefix "$dir" --no-audit --no-fund --silent
  cp "$dir/package-lock.json" "$dir/node_modules/.orvane-installed-lock"
fi
