#!/usr/bin/env bash
# Installs what is missing, builds, runs every test and stops the services it started:
#   1. the unit tests (simulated platform, offscreen Qt), two at a time, without services;
#   2. the integration and end-to-end tests on two private desktops side by side (each its own
#      scripts/with-test-services.sh run): on each, the tests that use its shared services take
#      its lock and run one at a time, the rest two at a time (tests/CMakeLists.txt); meanwhile
#      the unit tests again under the sanitizers, with leak detection (tests/lsan.supp), and the
#      KDE Plasma suites on a headless KWin of their own (about 6 s) and the GNOME Shell suites
#      (label gnome), one at a time, each on a headless Shell of its own;
#   3. a short run of every fuzz target from its seeds;
#   4. the Windows build's tests under Wine on a private desktop (scripts/test-windows.sh).
# Under CI (CI=true) the long loops run at full length (SONAVISTA_LONG_TESTS=1,
# tests/LongTests.h); set it yourself to run them so here.
set -euo pipefail
cd "$(dirname "$0")/.."
# One locale whoever runs this: the compiler cache keys on it (another would rebuild everything),
# and Wine names files through it (non-ASCII names need UTF-8).
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset LANGUAGE LC_CTYPE LC_MESSAGES

if [[ ${CI:-} == true ]]; then
  export SONAVISTA_LONG_TESTS=1
fi

scripts/install-deps.sh build test bench windows
# Builds again after a change reuse what they compiled before, where ccache is installed; paths
# inside the tree count as relative, so that another clone of it (a CI checkout) hits the cache too.
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi
scripts/build.sh --bench --sanitize
scripts/fuzz.sh --build-only

# The integration tests on the second desktop: about a third of the shared desktop's time.
second_desktop='^(Install|X11Backends|PosixProcesses|PulseMixer|MprisPlayers|TrayIcon|PowerAndDesktop)$'
# The suites of a KDE Plasma session, each on a KWin of its own (scripts/test-sessions/kwin.sh).
kwin_suites='^(KwinBackends|KwinE2E)$'
logs=$(mktemp -d "${TMPDIR:-/tmp}/sv-test.XXXXXX")
trap 'rm -rf "$logs"' EXIT

status=0
ctest --test-dir build -L unit -j2 --output-on-failure || status=$?

scripts/with-test-services.sh ctest --test-dir build -R "$second_desktop" -j2 \
  --output-on-failure >"$logs/second-desktop.log" 2>&1 &
second=$!
ctest --test-dir build -L gnome --output-on-failure >"$logs/gnome.log" 2>&1 &
gnome=$!
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
  UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize -L unit -j2 --output-on-failure >"$logs/sanitized.log" 2>&1 &
sanitized=$!
ctest --test-dir build -R "$kwin_suites" --output-on-failure >"$logs/kwin.log" 2>&1 &
kwin=$!
scripts/with-test-services.sh ctest --test-dir build -LE 'unit|gnome' \
  -E "$second_desktop|$kwin_suites" -j2 --output-on-failure || status=$?
wait $second || status=$?
cat "$logs/second-desktop.log"
wait $sanitized || status=$?
cat "$logs/sanitized.log"
wait $kwin || status=$?
cat "$logs/kwin.log"
wait $gnome || status=$?
cat "$logs/gnome.log"

ctest --test-dir build-fuzz -L fuzz -j2 --output-on-failure || status=$?
scripts/test-windows.sh || status=$?
exit $status
