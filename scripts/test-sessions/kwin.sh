# Sourced by scripts/with-test-services.sh for --kwin: a headless KWin (KDE Plasma's Wayland
# compositor) with XWayland, run as the session user on the session bus already started.
# Exported besides what the sway session exports (but SWAYSOCK):
#   SV_KWIN_APPLICATIONS   an applications folder KWin reads desktop entries from: a test program
#                          may use KWin's fake input once an entry there names its executable
#                          (X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input)
# Its windows fill the screen (kwinrc: Placement=Maximizing), as sway tiles them.
# KWin takes its keyboard layout from SV_SESSION_HOME/.config/kxkbrc, read again on the session
# bus signal /Layouts org.kde.keyboard.reloadConfig.

kwin_has_scripting() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.kde.KWin | grep -q true
}

start_kwin() {
  local log="$work/kwin.log" data="$work/session-data" socket=sv-kwin
  # Debian's kwin_wayland carries a file capability that a container may refuse to honour; a
  # plain copy has none.
  local program
  program=$(command -v kwin_wayland) ||
    fail "kwin_wayland is not installed (scripts/install-deps.sh test)"
  install -m 0755 "$program" "$work/kwin_wayland" || fail "cannot copy $program"
  # Every window fills the screen, as the sway session tiles them.
  mkdir -p "$SV_SESSION_HOME/.config"
  printf '[Windows]\nPlacement=Maximizing\n' >"$SV_SESSION_HOME/.config/kwinrc"
  chown -R "$SV_SESSION_USER:" "$SV_SESSION_HOME/.config"
  mkdir -p -m 0755 "$data/applications"
  chown "$SV_SESSION_USER:" "$data/applications"
  export SV_KWIN_APPLICATIONS="$data/applications"
  # KWin starts this once XWayland is up, with DISPLAY set.
  printf '#!/bin/sh\nprintenv DISPLAY >"$XDG_RUNTIME_DIR/xwayland-display"\n' >"$work/kwin-display.sh"
  chmod 0755 "$work/kwin-display.sh"
  "${as_session[@]}" "DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS" \
    "XDG_DATA_DIRS=$data:/usr/local/share:/usr/share" \
    "$work/kwin_wayland" --virtual --width 1280 --height 800 --socket "$socket" --xwayland \
    --no-lockscreen --no-global-shortcuts --no-kactivities "$work/kwin-display.sh" >"$log" 2>&1 &
  local kwin=$!
  remember $kwin
  wait_until 15 $kwin test -S "$session_runtime/$socket" || fail "KWin did not start" "$log"
  export XDG_RUNTIME_DIR=$session_runtime WAYLAND_DISPLAY=$socket
  wait_until 15 $kwin kwin_has_scripting || fail "KWin is not on the session bus" "$log"
  local display_file="$session_runtime/xwayland-display"
  wait_until 15 $kwin test -s "$display_file" || fail "KWin has no XWayland display" "$log"
  export DISPLAY
  DISPLAY=$(head -n 1 "$display_file")
  # XWayland lets in only its own user's clients.
  wait_until 15 $kwin "${as_session[@]}" xdpyinfo -display "$DISPLAY" ||
    fail "XWayland did not start" "$log"
  local xwayland
  xwayland=$(pgrep -u "$SV_SESSION_USER" -f "^/usr/bin/Xwayland $DISPLAY " | head -n 1)
  [[ -n $xwayland ]] || fail "KWin runs no XWayland" "$log"
  # KWin often hangs on its way out while its XWayland still runs: XWayland is stopped first.
  remember "$xwayland"
}
