#!/usr/bin/env bash
# Installs what is missing, builds, starts the services the tests need, runs every test (unit,
# integration and end-to-end, then the unit tests again under the sanitizers, then a short run
# of every fuzz target from its seeds, then the Windows build's tests under Wine) and stops
# the services again.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh build test bench windows
scripts/build.sh --bench --sanitize
scripts/fuzz.sh --build-only

status=0
scripts/with-test-services.sh ctest --test-dir build --output-on-failure -j1 || status=$?
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize -L unit --output-on-failure || status=$?
ctest --test-dir build-fuzz -L fuzz --output-on-failure || status=$?
scripts/test-windows.sh || status=$?
exit $status
