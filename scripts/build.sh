#!/usr/bin/env bash
# Builds the programs and tests into build/ (and, with --sanitize, both programs' unit tests with
# AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSV_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build -j2

if [[ ${1:-} == --sanitize ]]; then
  cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSV_SANITIZE=ON \
    -DSV_WARNINGS_AS_ERRORS=ON >/dev/null
  cmake --build build-sanitize -j2 --target unit_tests setup_unit_tests
fi
