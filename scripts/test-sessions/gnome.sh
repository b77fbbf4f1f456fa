# The headless GNOME session of scripts/with-test-services.sh --gnome, sourced by it after the
# session user, PulseAudio and the buses are there.
#
# start_gnome: GNOME Shell as a headless Wayland compositor with XWayland and one virtual monitor
# of 1280x720, as the session user on its session bus. When SV_GNOME_EXTENSION_DIR names the
# folder of the agent's Shell extension (its uuid as its name), the extension is put in the user's
# extensions folder and enabled before the Shell starts, as a log-in after enabling it would find
# it. The hot corner is off: a pointer moved to 0,0 would open the overview. New windows open in
# the middle of the screen, where tests click. The Shell starts with
# the overview open; tests close it (activating a window or pressing Escape does).
# Exported: WAYLAND_DISPLAY, XDG_RUNTIME_DIR, DISPLAY and XAUTHORITY (XWayland), XDG_CURRENT_DESKTOP,
# XDG_SESSION_TYPE, SV_SESSION_USER, SV_SESSION_HOME.

gnome_settings() {
  "${as_session[@]}" "DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS" gsettings "$@"
}

has_dconf() {
  gdbus introspect --session -d ca.desrt.dconf -o /ca/desrt/dconf/Writer/user
}

# The settings live in dconf, as on a desktop, which its service writes for every program of the
# session; the private bus starts no services by itself.
start_dconf() {
  local log="$work/dconf.log"
  "${as_session[@]}" "DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS" \
    /usr/libexec/dconf-service >"$log" 2>&1 &
  remember $!
  wait_until 15 $! has_dconf || fail "the dconf service did not start" "$log"
}

# The Shell owns its bus name before its interfaces are there: ready once it tells its version.
has_shell() {
  gdbus call --session -d org.gnome.Shell -o /org/gnome/Shell \
    -m org.freedesktop.DBus.Properties.Get org.gnome.Shell ShellVersion
}

# xwayland_arguments SHELL: the command line of the Shell's XWayland, which has an authority file
# of its own that its X clients need.
xwayland_arguments() {
  pgrep -P "$1" -a Xwayland | grep ' -auth '
}

start_gnome() {
  local log="$work/gnome-shell.log"
  local data="$SV_SESSION_HOME/.local/share"
  start_dconf
  if [[ -n ${SV_GNOME_EXTENSION_DIR:-} ]]; then
    local uuid
    uuid=$(basename "$SV_GNOME_EXTENSION_DIR")
    mkdir -p "$data/gnome-shell/extensions"
    cp -r "$SV_GNOME_EXTENSION_DIR" "$data/gnome-shell/extensions/$uuid"
    chown -R "$SV_SESSION_USER:" "$SV_SESSION_HOME/.local"
    gnome_settings set org.gnome.shell enabled-extensions "['$uuid']" ||
      fail "cannot enable the extension $uuid"
  fi
  gnome_settings set org.gnome.desktop.interface enable-hot-corners false ||
    fail "cannot turn off the hot corner"
  gnome_settings set org.gnome.mutter center-new-windows true || fail "cannot centre new windows"
  # The Shell wants a system bus it may use; the private one lets in only root.
  start_bus shell-system "$session_runtime" "${as_session[@]}"
  "${as_session[@]}" "DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS" \
    "DBUS_SYSTEM_BUS_ADDRESS=$bus_address" XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME \
    gnome-shell --wayland --headless --virtual-monitor 1280x720 >"$log" 2>&1 &
  local shell=$!
  remember $shell
  wait_until 15 $shell wayland_socket || fail "GNOME Shell did not start" "$log"
  wait_until 15 $shell has_shell || fail "GNOME Shell does not answer on the session bus" "$log"
  export XDG_RUNTIME_DIR=$session_runtime WAYLAND_DISPLAY=$(wayland_socket)
  wait_until 15 $shell xwayland_arguments $shell || fail "GNOME Shell runs no XWayland" "$log"
  local arguments
  arguments=$(xwayland_arguments $shell)
  export DISPLAY XAUTHORITY
  DISPLAY=$(awk '{print $3}' <<<"$arguments")
  XAUTHORITY=$(sed -E 's/.* -auth ([^ ]+).*/\1/' <<<"$arguments")
  wait_until 15 $shell "${as_session[@]}" "XAUTHORITY=$XAUTHORITY" xdpyinfo -display "$DISPLAY" ||
    fail "XWayland did not start" "$log"
  export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland
}
