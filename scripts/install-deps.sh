#!/usr/bin/env bash
# Usage: scripts/install-deps.sh [--dry-run] [GROUP...]
#
# Installs the Debian packages of the groups named (all groups without a name) that are missing;
# does nothing when all are there already, so it is safe to run again. With --dry-run it only
# prints, group by group, the packages it would install.
#   build   building the programs and their tests, making the Debian package, and running the
#           agent (scripts/run.sh; on a machine without a display it runs on a private one)
#   test    the real services and programs the integration and end-to-end tests drive
#   bench   the benchmarks and the fuzz targets
#   windows the Windows build and its tests under Wine (scripts/test-windows.sh)
set -euo pipefail

# One entry per group: "NAME: PACKAGE...".
groups=(
  "build: cmake ninja-build g++ pkg-config qt6-base-dev qt6-qpa-plugins libqt6svg6 libhidapi-dev
   libx11-dev libxtst-dev libpulse-dev libx11-xcb-dev libxcb1-dev libwayland-dev libwayland-bin
   libxkbcommon-dev libgtest-dev libgmock-dev wayland-protocols plasma-wayland-protocols dpkg-dev file
   xvfb openbox xdotool x11-utils trayer pulseaudio pulseaudio-utils dbus python3-dbusmock
   libglib2.0-bin procps"
  "test: sway xwayland weston kwin-wayland gnome-shell mpv mpv-mpris desktop-file-utils
   imagemagick"
  "bench: libbenchmark-dev xbindkeys strace xtrace clang libclang-rt-14-dev"
  "windows: g++-mingw-w64-x86-64-posix wine64 wine googletest nsis"
)
# Why some are there: the build's tests need GoogleTest and, for their Wayland client,
# wayland-protocols; the KWin backend's fake input protocol comes with plasma-wayland-protocols;
# cpack's dependency list comes from dpkg-shlibdeps, which needs file; the private display of
# scripts/run.sh and scripts/with-test-services.sh is Xvfb with openbox, a tray (trayer),
# PulseAudio and D-Bus with python3-dbusmock's logind. The tests add a wlroots Wayland session
# (headless sway with XWayland), a KDE Plasma one (headless KWin with XWayland), a headless GNOME
# Shell for the GNOME backend and its Shell extension, a compositor without the protocols the
# Wayland backend needs (weston), a real MPRIS player (mpv with mpv-mpris), the desktop entries'
# check and screenshots. The benchmarks measure beside a peer (xbindkeys) and count system calls
# (strace) and X requests (xtrace); the fuzz targets need clang with libFuzzer's runtimes. The
# Windows build is the mingw-w64 g++ with posix threads, with GoogleTest built from its sources
# by that g++, and Wine runs its tests.

dry_run=false
chosen=()
for argument in "$@"; do
  case $argument in
    --dry-run) dry_run=true ;;
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "install-deps.sh: unknown option $argument" >&2; exit 2 ;;
    *) chosen+=("$argument") ;;
  esac
done

names=()
for group in "${groups[@]}"; do names+=("${group%%:*}"); done
[[ ${#chosen[@]} -gt 0 ]] || chosen=("${names[@]}")

# packages_of NAME: the packages of group NAME, or nothing when there is no such group.
packages_of() {
  local group
  for group in "${groups[@]}"; do
    [[ ${group%%:*} == "$1" ]] && echo "${group#*:}"
  done
  return 0
}

missing=()
for name in "${chosen[@]}"; do
  read -r -d '' -a packages <<<"$(packages_of "$name")" || true
  if [[ ${#packages[@]} -eq 0 ]]; then
    echo "install-deps.sh: no group $name (groups: ${names[*]})" >&2
    exit 2
  fi
  group_missing=()
  for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ $status == "install ok installed" ]] || group_missing+=("$package")
  done
  if $dry_run; then
    echo "$name: ${packages[*]}"
    echo "  would install: ${group_missing[*]:-nothing, all installed}"
  fi
  missing+=("${group_missing[@]}")
done
$dry_run && exit 0
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  sudo=sudo
else
  sudo=
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
