#!/usr/bin/env bash
# Usage: scripts/with-test-services.sh [--no-window-manager | --no-tray | --wayland | --kwin | --gnome]
#                                    COMMAND [ARGUMENT...]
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
# With --wayland there is no Xvfb, openbox or trayer: instead a headless sway session (a wlroots
# compositor with XWayland) runs as the session user, a dedicated user made here when the script
# runs as root (sway refuses to run as root), else the user running the script. Exported:
#   WAYLAND_DISPLAY, XDG_RUNTIME_DIR   the session's socket and its runtime directory (0700,
#                                      owned by the session user; root reaches it all the same)
#   DISPLAY                            the session's XWayland server
#   SWAYSOCK                           sway's IPC socket, for swaymsg
#   SV_SESSION_USER                    the user the session runs as; run a command as that user
#                                      with `setpriv --reuid=U --regid=U --init-groups` and
#                                      HOME=SV_SESSION_HOME (XWayland lets in no other user's
#                                      X clients; Wayland clients may be anyone's)
#   SV_SESSION_HOME                    that user's home for this run
#   DBUS_SESSION_BUS_ADDRESS           the session bus, run as the session user
# With --gnome the session is a headless GNOME Shell instead of sway, the same way (see
# scripts/test-sessions/gnome.sh; no SWAYSOCK).
# The session bus belongs to the session user, so that its programs (a tray, a player) may use
# it; root may use it too. The system bus, its logind mock and PulseAudio are as without it.
# With --kwin the session is a headless KWin instead of sway (scripts/test-sessions/kwin.sh).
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
wayland=no
compositor=sway
case "${1:-}" in
  --wayland)
    window_manager=no
    tray=no
    wayland=yes
    shift
    ;;
  --kwin)
    window_manager=no
    tray=no
    wayland=yes
    compositor=kwin
    source "$(dirname "${BASH_SOURCE[0]}")/test-sessions/kwin.sh"
    shift
    ;;
  --gnome)
    window_manager=no
    tray=no
    wayland=yes
    compositor=gnome
    source "$(dirname "${BASH_SOURCE[0]}")/test-sessions/gnome.sh"
    shift
    ;;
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
  echo "usage: $0 [--no-window-manager | --no-tray | --wayland | --kwin | --gnome] COMMAND [ARGUMENT...]" >&2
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
  # No session bus for it: without one of its own it would look for a shared one, where the
  # sound server of another run beside this one may hold its bus name already.
  env -u DISPLAY "${service_env[@]}" XDG_RUNTIME_DIR="$runtime" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/no-session-bus" \
    pulseaudio --daemonize=no --system=false --exit-idle-time=-1 --disallow-exit -n \
    --load=module-null-sink --load=module-native-protocol-unix >"$log" 2>&1 &
  remember $!
  export PULSE_SERVER="unix:$runtime/pulse/native"
  wait_until 15 $! pactl info || fail "pulseaudio did not start" "$log"
}

# start_bus NAME [DIRECTORY [COMMAND...]]: a private message bus with its socket in DIRECTORY
# ($work by default), run through COMMAND (as another user); its address is left in bus_address.
start_bus() {
  local name=$1 directory=${2:-$work} log="$work/dbus-$1.log" address="$work/dbus-$1.address"
  shift $(($# < 2 ? $# : 2))
  local config=(--session)
  # A session bus shared by the session user and root (the tests) lets in every user.
  if [[ $# -gt 0 ]]; then
    printf '%s\n' '<busconfig>' '<type>session</type>' '<auth>EXTERNAL</auth>' \
      "<listen>unix:path=$directory/dbus-$name.socket</listen>" \
      '<policy context="default">' '<allow user="*"/>' '<allow send_destination="*" eavesdrop="true"/>' \
      '<allow eavesdrop="true"/>' '<allow own="*"/>' '</policy>' '</busconfig>' >"$work/dbus-$name.conf"
    chmod 0644 "$work/dbus-$name.conf"
    config=(--config-file="$work/dbus-$name.conf")
  fi
  "$@" dbus-daemon "${config[@]}" --address="unix:path=$directory/dbus-$name.socket" --nofork \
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
  if [[ $wayland == yes ]]; then
    start_bus session "$session_runtime" "${as_session[@]}"
  else
    start_bus session
  fi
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

# The session user: made once (a passwd entry, which XWayland needs to let its clients in) when
# running as root; `as_session` runs a command as that user with a clean environment.
prepare_session_user() {
  if [[ $(id -u) -eq 0 ]]; then
    SV_SESSION_USER=svsession
    if ! id -u "$SV_SESSION_USER" >/dev/null 2>&1; then
      useradd --system --user-group --no-create-home --home-dir /nonexistent \
        --shell /usr/sbin/nologin "$SV_SESSION_USER" ||
        id -u "$SV_SESSION_USER" >/dev/null 2>&1 || fail "cannot create the user $SV_SESSION_USER"
    fi
    as_session=(setpriv "--reuid=$SV_SESSION_USER" "--regid=$SV_SESSION_USER" --init-groups)
  else
    SV_SESSION_USER=$(id -un)
    as_session=()
  fi
  # The session user goes through the private directory to its own parts of it.
  chmod 0711 "$work"
  session_runtime="$work/session-runtime"
  SV_SESSION_HOME="$work/session-home"
  mkdir -m 0700 "$session_runtime"
  mkdir -m 0700 "$SV_SESSION_HOME"
  chown "$SV_SESSION_USER:" "$session_runtime" "$SV_SESSION_HOME"
  as_session+=(env -i "PATH=$PATH" "HOME=$SV_SESSION_HOME" "XDG_RUNTIME_DIR=$session_runtime")
  export SV_SESSION_USER SV_SESSION_HOME
}

wayland_socket() {
  local socket
  for socket in "$session_runtime"/wayland-*; do
    [[ -S $socket ]] && basename "$socket" && return 0
  done
  return 1
}

start_sway() {
  local log="$work/sway.log" config="$work/sway.config" socket
  printf '%s\n' 'output HEADLESS-1 resolution 1280x720' 'xwayland force' >"$config"
  chmod 0644 "$config"
  "${as_session[@]}" "DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway --config "$config" >"$log" 2>&1 &
  local sway=$!
  remember $sway
  wait_until 15 $! wayland_socket || fail "sway did not start" "$log"
  export XDG_RUNTIME_DIR=$session_runtime WAYLAND_DISPLAY=$(wayland_socket)
  export SWAYSOCK
  SWAYSOCK=$(ls "$session_runtime"/sway-ipc.*.sock 2>/dev/null | head -n 1)
  [[ -S $SWAYSOCK ]] || fail "sway made no IPC socket" "$log"
  # Sway names its XWayland display before the server is up; the server answers once it is.
  local display_file="$session_runtime/xwayland-display"
  swaymsg exec "printenv DISPLAY >$display_file" >/dev/null 2>&1 ||
    fail "sway does not answer on its IPC socket" "$log"
  wait_until 15 $! test -s "$display_file" || fail "sway has no XWayland display" "$log"
  export DISPLAY
  DISPLAY=$(head -n 1 "$display_file")
  # XWayland lets in only its own user's clients.
  wait_until 15 $! "${as_session[@]}" xdpyinfo -display "$DISPLAY" ||
    fail "XWayland did not start" "$log"
  # Sway starts it detached, and it outlives sway: stopped on its own, before sway.
  local xwayland
  xwayland=$(pgrep -u "$SV_SESSION_USER" -f "^Xwayland $DISPLAY " | head -n 1)
  [[ -n $xwayland ]] || fail "sway runs no XWayland" "$log"
  # Sway restarts an XWayland that ends: it goes after sway.
  started=("${started[@]:0:${#started[@]}-1}" "$xwayland" "$sway")
}

if [[ $wayland == yes ]]; then
  prepare_session_user
  start_audio
  start_dbus
  "start_$compositor"
  "$@"
  exit
fi

# The X desktop is the only one: a Wayland session the script was started from stays out of it.
unset WAYLAND_DISPLAY XDG_SESSION_TYPE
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
