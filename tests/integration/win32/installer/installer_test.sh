#!/usr/bin/env bash
# Usage: installer_test.sh INSTALLER ZIP CONFIG_DIR   (run by scripts/test-windows.sh, in its
# Wine prefix)
#
# The Windows installer and zip: a silent install puts both programs, the virtual remote and the
# bundled configuration side by side in Program Files\Sonavista, the Start menu entries, the agent
# at log-on and the uninstaller's entry; installing again keeps an administrator's edited
# configuration; a silent uninstall takes all of it away again. The zip holds the same files.
set -euo pipefail
installer=$1 zip=$2 config=$3
wine=/usr/lib/wine/wine64
: "${WINEPREFIX:?run by scripts/test-windows.sh, in its Wine prefix}"
export WINEDEBUG=-all
program_files="$WINEPREFIX/drive_c/Program Files/Sonavista"
start_menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Sonavista"
run_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Sonavista'
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# reg's answer for one value, or nothing when there is none.
registry_value() { "$wine" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | grep -i "$2" || true; }

"$wine" "$installer" /S || fail "the silent install exited with $?"
for file in sonavista.exe keyloom.exe sonavista-remote.exe uninstall.exe; do
  [[ -f "$program_files/$file" ]] || fail "not installed: $file"
done
for file in config.ini mapping.txt; do
  cmp -s "$config/$file" "$program_files/config/$file" || fail "config/$file differs or is missing"
done
[[ -f "$start_menu/Keyloom.lnk" ]] || fail "no Start menu entry for the setup tool"
[[ $(registry_value "$run_key" Sonavista) == *'C:\Program Files\Sonavista\sonavista.exe'* ]] ||
  fail "the agent is not started at log-on: $(registry_value "$run_key" Sonavista)"
[[ -n $(registry_value "$uninstall_key" UninstallString) ]] || fail "no uninstaller entry"
version=$("$wine" "$program_files/sonavista.exe" --version | tr -d '\r')
[[ $version == "sonavista "* ]] || fail "the installed agent does not run: '$version'"

# An administrator's edit of the configuration outlives installing again.
printf 'edited by the administrator\r\n' >>"$program_files/config/mapping.txt"
"$wine" "$installer" /S || fail "installing again exited with $?"
grep -q 'edited by the administrator' "$program_files/config/mapping.txt" ||
  fail "installing again overwrote the edited mapping.txt"

# Run in place (_?=) the uninstaller ends only when it is done, leaving just its own file; a
# batch file hands it the folder unquoted, as it needs it, and waits for it.
printf '"C:\\Program Files\\Sonavista\\uninstall.exe" /S _?=C:\\Program Files\\Sonavista\r\n' \
  >"$WINEPREFIX/drive_c/sv-uninstall.bat"
"$wine" cmd /c 'C:\sv-uninstall.bat' >/dev/null || fail "the silent uninstall exited with $?"
left=$(cd "$program_files" && find . -type f ! -name uninstall.exe)
[[ -z $left ]] || fail "the uninstall left: $left"
[[ ! -e $start_menu ]] || fail "the uninstall left the Start menu entries"
[[ -z $(registry_value "$run_key" Sonavista) ]] || fail "the uninstall left the log-on start"
[[ -z $(registry_value "$uninstall_key" UninstallString) ]] || fail "the uninstall left its entry"
rm -rf "$program_files" "$WINEPREFIX/drive_c/sv-uninstall.bat"

listed=$(python3 -m zipfile -l "$zip" | awk 'NR > 1 { print $1 }' | sort | tr '\n' ' ')
[[ $listed == "config/config.ini config/mapping.txt keyloom.exe sonavista-remote.exe sonavista.exe " ]] ||
  fail "the zip holds: $listed"

[[ $failures -eq 0 ]] && echo "installer and zip: all checks passed"
exit $((failures > 0))
