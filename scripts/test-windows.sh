#!/usr/bin/env bash
# Builds the Windows tests (scripts/build-windows.sh: the unit tests on the simulated platform, the
# Windows backends' integration tests) and runs them under Wine through ctest, in a fresh Wine
# prefix that is removed again afterwards, on a private desktop of its own (Xvfb, openbox, a tray:
# scripts/with-test-services.sh) for the tests of windows, key strokes and the pointer; extra
# arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
# Wine names files through the locale: non-ASCII names need UTF-8.
export LANG=C.UTF-8 LC_ALL=C.UTF-8

# Wine 8 fails now and then to start a program ("failed to map the shared user data") where the
# address space's randomisation has put something at the address Windows programs expect that
# data at: Wine and every program it starts run with a fixed layout (setarch -R).
if [[ -z ${SV_WINDOWS_DESKTOP:-} ]]; then
  scripts/build-windows.sh
  SV_WINDOWS_DESKTOP=1 exec scripts/with-test-services.sh setarch "$(uname -m)" -R "$0" "$@"
fi

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/sonavista-wine.XXXXXX")
export WINEPREFIX
export WINEDEBUG=fixme-all
# Neither Mono nor Gecko: nothing here needs them, and the prefix's set-up then asks for neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
stop_wine() {
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap stop_wine EXIT

# The prefix's first start sets it up; the programs started before it has finished stall. Without
# a display or the 32-bit half it logs errors that matter to no test: shown only if it fails.
if ! "$wine" wineboot -i >"$WINEPREFIX/wineboot.log" 2>&1; then
  cat "$WINEPREFIX/wineboot.log" >&2
  echo "Setting up the Wine prefix failed" >&2
  exit 1
fi
# A program that crashes prints its backtrace and ends, instead of waiting on a crash dialog that
# nobody clicks until its test's time-out.
"$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
  >/dev/null 2>&1 || echo "note: cannot turn Wine's crash dialog off; a crash waits for its time-out" >&2
"$wineserver" -w
# One server for all the tests, so that each starts in a few hundredths of a second, with the
# prefix's services started here: started by a test, they would hold its output pipe open and
# ctest would wait for them until the test's time-out.
"$wineserver" -p
"$wine" cmd /c exit </dev/null >/dev/null 2>&1

# The real shut-down request ends every windowed program of the prefix: it comes last.
status=0
ctest --test-dir build-windows --output-on-failure -LE shutdown "$@" || status=$?
ctest --test-dir build-windows --output-on-failure -L shutdown || status=$?
exit $status
