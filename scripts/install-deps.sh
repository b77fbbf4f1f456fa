#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need; does nothing when all
# are there already, so it is safe to run again.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-qpa-plugins libqt6svg6 libhidapi-dev libx11-dev libxtst-dev libpulse-dev
  libx11-xcb-dev libxcb1-dev libwayland-dev libwayland-bin libxkbcommon-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # the Debian package: cpack's dependency list comes from dpkg-shlibdeps, which needs file;
  # the install test validates the desktop entries
  dpkg-dev file desktop-file-utils
  # the fuzz targets: clang with libFuzzer and its sanitizer runtimes
  clang libclang-rt-14-dev
  # running on a machine without a desktop, and the tests' real services
  xvfb openbox xdotool x11-utils trayer imagemagick
  # a wlroots Wayland session (headless sway with XWayland), the test client's xdg-shell, and a
  # compositor without the protocols the Wayland backend needs (weston)
  sway xwayland wayland-protocols weston
  pulseaudio pulseaudio-utils dbus python3-dbusmock libglib2.0-bin procps
  # a real MPRIS player for the media key tests
  mpv mpv-mpris
  # the benchmarks: the peer they measure beside the agent, the system call count and the X
  # request count
  xbindkeys strace xtrace
)

# windows: the cross-built Windows programs and their tests under Wine (scripts/test-windows.sh):
# the mingw-w64 g++ with posix threads, Wine, and GoogleTest's sources to build with that g++
windows_packages=(g++-mingw-w64-x86-64-posix wine64 wine googletest)

missing=()
for package in "${packages[@]}" "${windows_packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  sudo=sudo
else
  sudo=
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
