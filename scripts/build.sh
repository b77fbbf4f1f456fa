#!/usr/bin/env bash
# Usage: scripts/build.sh [--bench] [--sanitize]
#
# Builds the programs and tests into build/; with --bench also the benchmarks (bench/), which
# stay on in build/ from then on; with --sanitize also both programs' unit tests with
# AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/.
set -euo pipefail
cd "$(dirname "$0")/.."

options=()
sanitize=false
for argument in "$@"; do
  case $argument in
    --bench) options+=(-DSONAVISTA_BENCH=ON) ;;
    --sanitize) sanitize=true ;;
    *) echo "build.sh: unknown option $argument" >&2; exit 2 ;;
  esac
done

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSV_WARNINGS_AS_ERRORS=ON \
  "${options[@]}" >/dev/null
cmake --build build -j2

if $sanitize; then
  cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSV_SANITIZE=ON \
    -DSV_WARNINGS_AS_ERRORS=ON >/dev/null
  cmake --build build-sanitize -j2 --target unit_tests setup_unit_tests
fi
