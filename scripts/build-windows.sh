#!/usr/bin/env bash
# Cross-builds the Windows programs' portable core, the Windows backends and their tests into
# build-windows/ with the mingw-w64 toolchain (cmake/mingw-w64.cmake); scripts/test-windows.sh
# runs the tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

# Release: debug information would treble the compile time of the tests.
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DSV_WARNINGS_AS_ERRORS=ON --no-warn-unused-cli >/dev/null
cmake --build build-windows -j2
