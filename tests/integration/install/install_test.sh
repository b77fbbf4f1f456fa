#!/usr/bin/env bash
# Usage: install_test.sh BUILD_DIR VERSION
#
# Installs the built programs as users get them: `cmake --install` into a temporary prefix, and
# the .deb that cpack makes into a throw-away root. Checks the installed layout, the package's
# dependencies, configuration files and the programs' --help and --version; then starts each
# installed agent with the installed virtual remote and waits until it says it has connected, and
# lets a user who may not write to the installation check the configuration from a copy of their
# own. Then, still in throw-away roots, the package's life with dpkg: an administrator's edit of
# /etc/sonavista/mapping.txt kept across an upgrade, purge removing /etc/sonavista, and an
# upgrade from a package that kept the configuration in /usr/lib/sonavista/config. Needs a
# display: run it under scripts/with-test-services.sh.
set -euo pipefail

build=$1
version=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/sv-install.XXXXXX")
chmod 755 "$work"  # the other user's check below runs the programs in here
started=()

stop_started() {
  local pid
  for pid in "${started[@]}"; do
    kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap stop_started EXIT

fail() {
  echo "install test: $1" >&2
  [[ -n "${2:-}" && -f "$2" ]] && tail -n 20 "$2" >&2
  exit 1
}

# wait_for_line FILE PATTERN PID: polls FILE for a line matching PATTERN (grep -E), at most 30 s;
# fails when the time is up or the process PID has ended first.
wait_for_line() {
  local file=$1 pattern=$2 pid=$3 deadline=$((SECONDS + 30))
  until grep -qE "$pattern" "$file" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || fail "pid $pid ended before printing /$pattern/" "$file"
    ((SECONDS < deadline)) || fail "no line /$pattern/ within 30 s" "$file"
    sleep 0.1
  done
}

# What the setup tool's Ok writes when the first three bundled players are chosen; with it the
# agent starts without waiting for the setup tool's first run.
write_device_file() {
  printf '%s\r\n' "Multi-Media Control Device Setup File" "" "CTRL MOUSE_MOVEMENT = 5" "" \
    "App_Name = VLC media player" /usr/bin/vlc "App_Name = mpv" /usr/bin/mpv \
    "App_Name = Rhythmbox" /usr/bin/rhythmbox "" "- END -" >"$1/device.txt"
}

# check_layout ROOT PREFIX ETC: the programs in PREFIX/lib/sonavista with a config link beside
# them to the configuration in ETC/sonavista, links in PREFIX/bin, and the desktop, icon, udev and
# manual files and the GNOME Shell extension; the autostart entry in ETC.
check_layout() {
  local root=$1 prefix=$1$2 etc=$1$3 program file
  for program in sonavista keyloom sonavista-remote; do
    [[ -x $prefix/lib/sonavista/$program && ! -L $prefix/lib/sonavista/$program ]] ||
      fail "$prefix/lib/sonavista/$program is not an installed program"
    [[ -L $prefix/bin/$program ]] || fail "$prefix/bin/$program is not a link"
    [[ $(readlink -f "$prefix/bin/$program") == $(readlink -f "$prefix/lib/sonavista/$program") ]] ||
      fail "$prefix/bin/$program does not lead to lib/sonavista/$program"
    [[ -f $prefix/share/man/man1/$program.1 ]] || fail "no manual page for $program"
  done
  [[ ! -e $prefix/bin/config ]] || fail "a config/ landed in $prefix/bin"
  [[ -L $prefix/lib/sonavista/config && -d $etc/sonavista && ! -L $etc/sonavista ]] ||
    fail "$prefix/lib/sonavista/config is not a link to the directory $etc/sonavista"
  [[ $(readlink -f "$prefix/lib/sonavista/config") == $(readlink -f "$etc/sonavista") ]] ||
    fail "$prefix/lib/sonavista/config leads to $(readlink -f "$prefix/lib/sonavista/config")"
  cmp -s "$etc/sonavista/config.ini" "$source/data/config/config.ini" ||
    fail "config.ini is not the bundled one"
  cmp -s "$etc/sonavista/mapping.txt" "$source/data/config/mapping.txt" ||
    fail "mapping.txt is not the bundled one"
  grep -qx 'Name=Sonavista - Device Setup' "$prefix/share/applications/keyloom.desktop" ||
    fail "no desktop entry named \"Sonavista - Device Setup\" for keyloom"
  grep -qx 'Exec=sonavista' "$etc/xdg/autostart/sonavista.desktop" ||
    fail "no autostart entry for sonavista in $etc/xdg/autostart"
  # KWin lets the agent synthesise input through this entry: its Exec is the program itself.
  local agent_entry=$prefix/share/applications/sonavista.desktop
  grep -qx "Exec=${2:-$1}/lib/sonavista/sonavista" "$agent_entry" ||
    fail "the agent's desktop entry does not name ${2:-$1}/lib/sonavista/sonavista" "$agent_entry"
  grep -qx 'X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input' "$agent_entry" ||
    fail "the agent's desktop entry does not ask KWin for fake input" "$agent_entry"
  desktop-file-validate "$prefix/share/applications/keyloom.desktop" "$agent_entry" \
    "$etc/xdg/autostart/sonavista.desktop" || fail "a desktop entry is not valid"
  for icon in sonavista keyloom; do
    [[ -f $prefix/share/icons/hicolor/scalable/apps/$icon.svg ]] || fail "no $icon icon"
  done
  [[ -f $prefix/lib/udev/rules.d/70-sonavista-receiver.rules ]] || fail "no udev rule"
  # GNOME Shell finds the agent's extension by the uuid its folder is named after.
  local extension=$prefix/share/gnome-shell/extensions/sonavista-shell@sonavista
  for file in metadata.json extension.js bridge.js; do
    [[ -f $extension/$file ]] || fail "no $file in the GNOME Shell extension's folder"
  done
  grep -q '"uuid": "sonavista-shell@sonavista"' "$extension/metadata.json" ||
    fail "the GNOME Shell extension's metadata names another uuid"
}

# check_options BIN: each program's --help names it and its options, --version its version.
check_options() {
  local program out
  for program in sonavista keyloom sonavista-remote; do
    out=$("$1/$program" --help) || fail "$program --help failed"
    [[ $out == "Usage: $program "* && $out == *--version* ]] || fail "$program --help: $out"
    out=$("$1/$program" --version) || fail "$program --version failed"
    [[ $out == "$program $version" ]] || fail "$program --version says \"$out\""
  done
  out=$("$1/sonavista" --help)
  for option in --virtual-receiver --verbose --check --check-value --quit; do
    [[ $out == *"$option"* ]] || fail "sonavista --help does not name $option"
  done
}

# run_agent BIN NAME: the installed agent, started through its link, reads the configuration
# beside the program (the device.txt written there), connects to the installed virtual remote
# and ends cleanly with --quit.
run_agent() {
  local bin=$1 name=$2 socket=$work/$2.socket remote agent
  "$bin/sonavista" --check >"$work/$name-check.out" 2>&1 ||
    fail "the $name agent's --check failed" "$work/$name-check.out"
  grep -q $'^entry\t0\tVLC media player\t/usr/bin/vlc\t' "$work/$name-check.out" ||
    fail "the $name agent did not read the device.txt beside it" "$work/$name-check.out"
  "$bin/sonavista-remote" --socket "$socket" >"$work/$name-remote.out" 2>&1 &
  remote=$!
  started+=("$remote")
  wait_for_line "$work/$name-remote.out" "^listening on " "$remote"
  "$bin/sonavista" --virtual-receiver "$socket" --verbose \
    >"$work/$name-agent.out" 2>&1 &
  agent=$!
  started+=("$agent")
  wait_for_line "$work/$name-agent.out" "^receiver connected: $socket\$" "$agent"
  "$bin/sonavista" --quit || fail "sonavista --quit did not end the $name agent" \
    "$work/$name-agent.out"
  wait "$agent" || fail "the $name agent ended with status $?" "$work/$name-agent.out"
  kill -TERM "$remote"
  wait "$remote" || true
}

source=$(cd "$(dirname "$0")/../../.." && pwd)
# The programs keep their lock and any copy of the configuration under the home directory.
export HOME=$work/home
unset XDG_CONFIG_HOME
mkdir -p "$HOME"

# A prefix of one's own: everything stays inside it.
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/cmake-install.out" ||
  fail "cmake --install failed" "$work/cmake-install.out"
check_layout "$prefix" "" /etc
check_options "$prefix/bin"
write_device_file "$prefix/lib/sonavista/config"
run_agent "$prefix/bin" prefix

# The package.
cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.out" 2>&1 ||
  fail "cpack failed" "$work/cpack.out"
debs=("$work"/package/sonavista_"$version"_*.deb)
[[ -f ${debs[0]} ]] || fail "cpack made no sonavista_${version}_*.deb" "$work/cpack.out"
deb=${debs[0]}
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6dbus6 libhidapi-hidraw0 libx11-6 libxtst6 libpulse0 \
  qt6-qpa-plugins libqt6svg6; do
  [[ $depends == *"$library"* ]] || fail "the package does not depend on $library: $depends"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
for package in qt6-wayland mpv-mpris; do
  [[ $recommends == *"$package"* ]] || fail "the package does not recommend $package: $recommends"
done
conffiles=$(dpkg-deb -I "$deb" conffiles) || fail "the package has no conffiles"
for file in /etc/sonavista/config.ini /etc/sonavista/mapping.txt \
  /etc/xdg/autostart/sonavista.desktop; do
  grep -qx "$file" <<<"$conffiles" || fail "$file is not a conffile: $conffiles"
done
if [[ $(id -u) -eq 0 ]]; then
  # What `apt-get install ./sonavista_*.deb` would do here, without doing it.
  apt-get install --simulate "$deb" >"$work/apt.out" 2>&1 ||
    fail "apt-get cannot install the package" "$work/apt.out"
  grep -q '^Inst sonavista ' "$work/apt.out" || fail "apt-get would not install it" "$work/apt.out"
fi

# make_root DIR: an empty throw-away root for dpkg.
make_root() {
  mkdir -p "$1/var/lib/dpkg/info" "$1/var/lib/dpkg/updates"
  touch "$1/var/lib/dpkg/status"
}

# in_root ROOT LOG DPKG-ARGUMENT...: dpkg on the throw-away root ROOT. The root has none of the
# libraries (the machine's own are used to run the programs) and no shell to run the maintainer
# scripts in: they run here, on ROOT's files (DPKG_ROOT).
in_root() {
  local root=$1 log=$2
  shift 2
  dpkg --root="$root" --force-depends --force-not-root --force-script-chrootless "$@" \
    >>"$log" 2>&1
}

# installed_version ROOT: the version of sonavista that dpkg has installed in ROOT.
installed_version() {
  dpkg-query --admindir="$1/var/lib/dpkg" -W -f='${db:Status-Abbrev}${Version}' sonavista
}

root=$work/root
make_root "$root"
in_root "$root" "$work/dpkg.out" -i "$deb" ||
  fail "dpkg cannot install the package into a throw-away root" "$work/dpkg.out"
check_layout "$root" /usr /etc
check_options "$root/usr/bin"
installed=$root/usr/lib/sonavista/config
write_device_file "$installed"
run_agent "$root/usr/bin" package

# A user who may not write to the installation gets a copy of their own at the first start.
user_home=$work/user-home
mkdir -p "$user_home"
if [[ $(id -u) -eq 0 ]]; then
  chown nobody:nogroup "$user_home"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  "${as_user[@]}" test -x "$root/usr/bin/sonavista" ||
    fail "user nobody cannot reach $work: TMPDIR must be searchable by every user"
else
  chmod a-w "$installed"
  as_user=()
fi
"${as_user[@]}" env HOME="$user_home" "$root/usr/bin/sonavista" --check >"$work/check.out" 2>&1 ||
  fail "sonavista --check from the user's copy failed" "$work/check.out"
grep -q $'^config\t3\t5\t2\t4\t50\t200\t255$' "$work/check.out" ||
  fail "sonavista --check did not read the installed values" "$work/check.out"
for file in config.ini mapping.txt device.txt; do
  cmp -s "$installed/$file" "$user_home/.config/sonavista/$file" ||
    fail "the user's copy has no $file as installed"
done
[[ $(id -u) -eq 0 ]] || chmod u+w "$installed"

# An administrator changes a key stroke in /etc/sonavista/mapping.txt (VLC's play/pause becomes
# the space bar); the next package keeps the change, and the programs read it.
etc=$root/etc/sonavista
sed -i '0,/^Play\/Pause_ACTION = 000000b3/s//Play\/Pause_ACTION = 00000020/' "$etc/mapping.txt"
edited=$(cat "$etc/mapping.txt")
cmp -s "$etc/mapping.txt" "$source/data/config/mapping.txt" && fail "the edit of mapping.txt did nothing"
next_version=$version-2
cpack --config "$build/CPackConfig.cmake" -B "$work/package-next" \
  -D CPACK_DEBIAN_PACKAGE_RELEASE=2 >"$work/cpack-next.out" 2>&1 ||
  fail "cpack of the next package failed" "$work/cpack-next.out"
next_debs=("$work"/package-next/sonavista_"$next_version"_*.deb)
[[ -f ${next_debs[0]} ]] || fail "cpack made no sonavista_${next_version}_*.deb" "$work/cpack-next.out"
in_root "$root" "$work/dpkg-upgrade.out" -i "${next_debs[0]}" ||
  fail "dpkg cannot upgrade the package" "$work/dpkg-upgrade.out"
[[ $(installed_version "$root") == "ii $next_version" ]] ||
  fail "after the upgrade dpkg has \"$(installed_version "$root")\", not $next_version"
[[ $(cat "$etc/mapping.txt") == "$edited" ]] || fail "the upgrade undid the edit of mapping.txt"
[[ ! -e $etc/mapping.txt.dpkg-new && ! -e $etc/mapping.txt.dpkg-dist ]] ||
  fail "the upgrade left a mapping.txt.dpkg-* beside the edited one"
check_options "$root/usr/bin"
"$root/usr/bin/sonavista" --check >"$work/check-upgraded.out" 2>&1 ||
  fail "sonavista --check after the upgrade failed" "$work/check-upgraded.out"
grep -q $'^entry\t0\tVLC media player\t.*\t00000020\t' "$work/check-upgraded.out" ||
  fail "sonavista does not read the edited mapping.txt" "$work/check-upgraded.out"

# Purge takes the configuration with it, also the device.txt written there.
in_root "$root" "$work/dpkg-purge.out" --purge sonavista ||
  fail "dpkg cannot purge the package" "$work/dpkg-purge.out"
for path in "$etc" "$root/usr/lib/sonavista" "$root/etc/xdg/autostart/sonavista.desktop"; do
  [[ ! -e $path && ! -L $path ]] || fail "purge left $path" "$work/dpkg-purge.out"
done

# A machine with a package that kept the configuration in a directory, /usr/lib/sonavista/config,
# with the administrator's change to mapping.txt and root's device.txt in it: the upgrade moves
# them to /etc/sonavista and makes the directory the link. dpkg asks whether to keep the changed
# mapping.txt, as for any changed configuration file; --force-confold answers "keep it".
old_root=$work/old-root
old_package=$work/old-package
mkdir -p "$old_package/DEBIAN" "$old_package/usr/lib/sonavista/config"
printf '%s\n' "Package: sonavista" "Version: $version" "Architecture: $(dpkg --print-architecture)" \
  "Maintainer: test <test@localhost>" "Description: the layout before /etc/sonavista" \
  >"$old_package/DEBIAN/control"
cp "$source/data/config/config.ini" "$source/data/config/mapping.txt" \
  "$old_package/usr/lib/sonavista/config/"
dpkg-deb --root-owner-group --build "$old_package" "$work/old.deb" >"$work/old-deb.out" 2>&1 ||
  fail "dpkg-deb cannot build the old package" "$work/old-deb.out"
make_root "$old_root"
in_root "$old_root" "$work/dpkg-old.out" -i "$work/old.deb" ||
  fail "dpkg cannot install the old package" "$work/dpkg-old.out"
old_config=$old_root/usr/lib/sonavista/config
printf '%s\n' "$edited" >"$old_config/mapping.txt"
write_device_file "$old_config"
device=$(cat "$old_config/device.txt")
in_root "$old_root" "$work/dpkg-migrate.out" --force-confold -i "$deb" ||
  fail "dpkg cannot upgrade the package with the old layout" "$work/dpkg-migrate.out"
[[ -L $old_config && $(readlink -f "$old_config") == $(readlink -f "$old_root/etc/sonavista") ]] ||
  fail "the upgrade did not make $old_config a link to /etc/sonavista" "$work/dpkg-migrate.out"
[[ ! -e $old_config.dpkg-backup ]] || fail "the upgrade left $old_config.dpkg-backup"
[[ $(cat "$old_root/etc/sonavista/mapping.txt") == "$edited" ]] ||
  fail "the upgrade from the old layout lost the edit of mapping.txt" "$work/dpkg-migrate.out"
[[ $(cat "$old_root/etc/sonavista/device.txt") == "$device" ]] ||
  fail "the upgrade from the old layout lost device.txt" "$work/dpkg-migrate.out"
cmp -s "$old_root/etc/sonavista/config.ini" "$source/data/config/config.ini" ||
  fail "the upgrade from the old layout has no config.ini as installed" "$work/dpkg-migrate.out"
"$old_root/usr/bin/sonavista" --check >"$work/check-migrated.out" 2>&1 ||
  fail "sonavista --check after the upgrade from the old layout failed" "$work/check-migrated.out"
grep -q $'^entry\t0\tVLC media player\t/usr/bin/vlc\t.*\t00000020\t' "$work/check-migrated.out" ||
  fail "sonavista does not read the moved device.txt and mapping.txt" "$work/check-migrated.out"
echo "install test: passed"
