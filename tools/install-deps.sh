#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages the build and the tests need,
# when any is missing. clang and its runtime (libFuzzer and the sanitizers)
# build the fuzz targets; chromium opens the page of --html in its test.
# Runs as root, or through sudo when available.
set -euo pipefail

packages=(cmake make g++ binutils libeigen3-dev nlohmann-json3-dev libcli11-dev
          libgtest-dev libgmock-dev libbenchmark-dev libutfcpp-dev clang-format
          libassimp-dev libpugixml-dev libtinygltf-dev assimp-testmodels nodejs
          clang libclang-rt-14-dev chromium)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm comes with some builds of nodejs and is a package of its own in Debian's.
command -v npm >/dev/null 2>&1 || missing+=(npm)
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq "${missing[@]}"
