#!/usr/bin/env bash
# Installs what is missing, builds, runs every test and stops the services it started: the unit
# tests (simulated platform, offscreen Qt) two at a time on their own; then the integration and
# end-to-end tests under the private test services, two at a time where they share nothing (those
# on the shared desktop take its lock: tests/CMakeLists.txt); then the unit tests again under the
# sanitizers, leak detection on; then a short run of every fuzz target from its seeds.
# Under CI (CI=true) the long loops run at full length (SONAVISTA_LONG_TESTS=1, tests/LongTests.h);
# set it yourself to run them so here.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ ${CI:-} == true ]]; then
  export SONAVISTA_LONG_TESTS=1
fi

scripts/install-deps.sh
scripts/build.sh --sanitize
scripts/fuzz.sh --build-only

status=0
ctest --test-dir build -L unit -j2 --output-on-failure || status=$?
scripts/with-test-services.sh ctest --test-dir build -LE unit -j2 --output-on-failure || status=$?
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
  UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize -L unit -j2 --output-on-failure || status=$?
ctest --test-dir build-fuzz -L fuzz -j2 --output-on-failure || status=$?
exit $status
