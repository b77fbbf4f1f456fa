#!/usr/bin/env bash
# Usage: scripts/with-test-services.sh [--no-window-manager | --no-tray] COMMAND [ARGUMENT...]
#
# Runs COMMAND with private test services and returns its exit status:
#   - a virtual X display (Xvfb) with the openbox window manager (left out with
#     --no-window-manager), exported as DISPLAY;
#   - a PulseAudio server with a null sink as its default sink, exported as PULSE_SERVER;
#   - two private D-Bus buses exported as DBUS_SYSTEM_BUS_ADDRESS and DBUS_SESSION_BUS_ADDRESS,
#     and again as SV_PRIVATE_SYSTEM_BUS and SV_PRIVATE_SESSION_BUS, which tests compare them with
#     before they start services of their own there or reach logind; python3-dbusmock's logind
#     template runs on the system one: no test reaches the machine's logind;
#   - with the window manager, a system tray (trayer) at the top right of the display, unless
#     --no-tray leaves it out for a command that starts (and stops) trayers of its own, as a
#     panel that starts after the programs of a session does.
# Every service waits until it answers (bounded deadlines, no fixed sleeps), and exactly the
# processes started here are stopped again when the script ends, also on failure or interrupt.
# Inside an earlier full run (SV_TEST_SERVICES set) the command runs on the services already
# there; with an option it always gets services of its own.
#
# To add a service: write a start_NAME function that starts it in the background, calls
# `remember $!`, waits for it with `wait_until` and exports what clients need; then call it
# below, after the services it depends on.
set -uo pipefail

window_manager=yes
tray=yes
case "${1:-}" in
  --no-window-manager)
    window_manager=no
    tray=no
    shift
    ;;
  --no-tray)
    tray=no
    shift
    ;;
esac
if [[ $# -eq 0 ]]; then
  echo "usage: $0 [--no-window-manager | --no-tray] COMMAND [ARGUMENT...]" >&2
  exit 2
fi

if [[ -n "${SV_TEST_SERVICES:-}" && $tray == yes ]]; then
  exec "$@"
fi
unset SV_TEST_SERVICES

work=$(mktemp -d "${TMPDIR:-/tmp}/sv-services.XXXXXX")
started=()  # process ids, in start order

remember() { started+=("$1"); }

stop_services() {
  local i pid deadline
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    pid=${started[i]}
    kill -TERM "$pid" 2>/dev/null || continue
    deadline=$((SECONDS + 5))
    while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do
      sleep 0.05
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap stop_services EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
  echo "with-test-services: $1" >&2
  [[ -n "${2:-}" && -f "$2" ]] && tail -n 20 "$2" >&2
  exit 1
}

# wait_until SECONDS PID COMMAND...: polls COMMAND until it succeeds; fails when the time is up
# or the service PID has ended.
wait_until() {
  local seconds=$1 pid=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    kill -0 "$pid" 2>/dev/null || return 1
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

# Services keep their files in the private directory, never in the user's home.
service_env=(HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
  XDG_CACHE_HOME="$work/home/.cache")
mkdir -p "$work/home"

display_in_use() {
  [[ -e /tmp/.X$1-lock || -e /tmp/.X11-unix/X$1 ]] ||
    grep -q "@/tmp/.X11-unix/X$1\$" /proc/net/unix 2>/dev/null
}

start_x() {
  local log="$work/xvfb.log" number tries=0
  number=$((100 + $$ % 100))
  while ((tries < 20 && number < 1000)); do
    if display_in_use "$number"; then
      number=$((number + 1))
      continue
    fi
    tries=$((tries + 1))
    # Xvfb's lock file makes a second server on the same number give up: then try the next.
    # Without -noreset the server resets whenever its last client leaves, and refuses the
    # clients that come in the meantime.
    env "${service_env[@]}" Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp -noreset \
      >"$log" 2>&1 &
    if wait_until 15 $! xdpyinfo -display ":$number"; then
      remember $!
      export DISPLAY=":$number"
      return
    fi
    kill -KILL $! 2>/dev/null
    wait $! 2>/dev/null
    number=$((number + 1))
  done
  fail "Xvfb did not start" "$log"
}

has_window_manager() {
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id #'
}

start_window_manager() {
  local log="$work/openbox.log"
  env "${service_env[@]}" openbox --sm-disable >"$log" 2>&1 &
  remember $!
  wait_until 15 $! has_window_manager || fail "openbox did not start" "$log"
}

start_audio() {
  local runtime="$work/runtime" log="$work/pulseaudio.log"
  mkdir -m 0700 "$runtime"
  env -u DISPLAY "${service_env[@]}" XDG_RUNTIME_DIR="$runtime" \
    pulseaudio --daemonize=no --system=false --exit-idle-time=-1 --disallow-exit -n \
    --load=module-null-sink --load=module-native-protocol-unix >"$log" 2>&1 &
  remember $!
  export PULSE_SERVER="unix:$runtime/pulse/native"
  wait_until 15 $! pactl info || fail "pulseaudio did not start" "$log"
}

# start_bus NAME: a private message bus; its address is left in bus_address.
start_bus() {
  local name=$1 log="$work/dbus-$1.log" address="$work/dbus-$1.address"
  dbus-daemon --session --address="unix:path=$work/dbus-$name.socket" --nofork \
    --print-address=3 3>"$address" >"$log" 2>&1 &
  remember $!
  wait_until 15 $! grep -q '^unix:' "$address" || fail "the $name bus did not start" "$log"
  bus_address=$(head -n 1 "$address")
}

has_logind() {
  gdbus introspect --system -d org.freedesktop.login1 -o /org/freedesktop/login1
}

start_dbus() {
  local log="$work/logind-mock.log"
  start_bus system
  export DBUS_SYSTEM_BUS_ADDRESS=$bus_address SV_PRIVATE_SYSTEM_BUS=$bus_address
  start_bus session
  export DBUS_SESSION_BUS_ADDRESS=$bus_address SV_PRIVATE_SESSION_BUS=$bus_address
  # The python3 first on PATH may lack dbusmock.
  /usr/bin/python3 -m dbusmock --system --template logind >"$log" 2>&1 &
  remember $!
  wait_until 15 $! has_logind || fail "the logind mock did not start" "$log"
}

has_tray() {
  xdotool search --onlyvisible --class trayer
}

start_tray() {
  local log="$work/trayer.log"
  env "${service_env[@]}" trayer --edge top --align right --widthtype request --height 32 \
    --SetDockType true --transparent false --tint 0x808080 >"$log" 2>&1 &
  remember $!
  # Its window is mapped once trayer runs its main loop, after it took the tray selection.
  wait_until 15 $! has_tray || fail "trayer did not start" "$log"
}

start_x
if [[ $window_manager == yes ]]; then
  start_window_manager
fi
start_audio
start_dbus
if [[ $tray == yes ]]; then
  start_tray
  export SV_TEST_SERVICES=1
fi
"$@"
