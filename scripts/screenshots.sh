#!/usr/bin/env bash
# Usage: scripts/screenshots.sh [BUILD_DIR [OUT_DIR]]
#
# Takes the README's pictures of the tray menu, the shut-down confirmation and the About window
# from the real agent on a private virtual display (scripts/with-test-services.sh: Xvfb, openbox,
# trayer and a logind mock on a private system bus), driven by the virtual remote and xdotool,
# and of the setup tool at scale 1 and 1.5: the Device Setup window, its message window, the
# Browse dialog, a program list holding a 263-character name and the face showing it, the map
# editor and the key editor. Writes into OUT_DIR (docs/ by default) tray-menu.png,
# shut-down.png, about.png, and device-setup, message, browse, long-name-list, long-name,
# map-editor and key-editor, each as NAME.png and NAME-1.5x.png.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ -z "${SV_TEST_SERVICES:-}" ]]; then
  exec scripts/with-test-services.sh "$0" "$@"
fi
bin=$(realpath "${1:-build}")/bin
out=$(realpath "${2:-docs}")
# The confirmation's buttons are pressed here: never with the machine's own logind.
[[ -n "${SV_PRIVATE_SYSTEM_BUS:-}" && "${DBUS_SYSTEM_BUS_ADDRESS:-}" == "$SV_PRIVATE_SYSTEM_BUS" ]] ||
  { echo "screenshots: no private system bus" >&2; exit 1; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/sv-screenshots.XXXXXX")
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$dir"
}
trap cleanup EXIT

fail() {
  echo "screenshots: $1" >&2
  exit 1
}

# until SECONDS COMMAND...: polls COMMAND until it succeeds, at most SECONDS.
until_true() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

cp "$bin/sonavista" "$bin/sonavista-remote" "$bin/keyloom" "$dir/"
mkdir "$dir/config"
cp data/config/config.ini data/config/mapping.txt "$dir/config/"
# A last program whose name is 263 characters long, as a hand-edited map may hold.
long_name="Media Player$(printf ' with a very long name%.0s' {1..12})"
long_name=${long_name:0:263}
sed -i '$d' "$dir/config/mapping.txt"
printf '%s\r\n' "010App_Name = $long_name" "App_Class = longplayer" "App_File = longplayer" \
  "Play/Pause_ACTION = 000000b3" "Stop_ACTION = 000000b2" "Fullscreen_ACTION = 00000046" \
  "Seek back_ACTION = 00000025" "Seek forward_ACTION = 00000027" "" "- END -" \
  >>"$dir/config/mapping.txt"
# What the setup tool writes for a user who gave a stand-in player (a desktop entry with an icon
# names it) and a stand-in mpv (a program without a desktop entry) to the first two application
# keys.
printf '#!/bin/sh\n' >"$dir/player"
cp "$dir/player" "$dir/mpv"
chmod +x "$dir/player" "$dir/mpv"
printf '%s\r\n' "Multi-Media Control Device Setup File" "" "CTRL MOUSE_MOVEMENT = 7" "" \
  "App_Name = VLC media player" "$dir/player" "App_Name = mpv" "$dir/mpv" \
  "App_Name = None" "No application" "" "- END -" >"$dir/config/device.txt"
mkdir -p "$dir/share/applications"
cat >"$dir/player.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
  <circle cx="16" cy="16" r="14.5" fill="#ff8a1c" stroke="#a34d00"/>
  <path d="M12 9 L24 16 L12 23 Z" fill="#ffffff"/>
</svg>
SVG
printf '%s\n' "[Desktop Entry]" "Type=Application" "Name=Player" "Exec=$dir/player %U" \
  "Icon=$dir/player.svg" >"$dir/share/applications/sv-player.desktop"

# The remote takes its commands from a pipe that stays open.
mkfifo "$dir/remote.in"
"$dir/sonavista-remote" --socket "$dir/receiver" --script - <"$dir/remote.in" >"$dir/remote.log" 2>&1 &
pids+=($!)
exec 3>"$dir/remote.in"
remote() { echo "$*" >&3; }
until_true 10 test -S "$dir/receiver" || fail "the virtual remote did not start"

"$dir/sonavista" --virtual-receiver "$dir/receiver" >"$dir/agent.log" 2>&1 &
agent=$!
pids+=("$agent")

trayer=$(xdotool search --onlyvisible --class trayer | head -n 1)
tray_width() { xwininfo -id "$trayer" | awk '/Width:/ {print $2}'; }
tray_has_icon() { (($(tray_width) >= 16)) && (($(import -window "$trayer" -format %k info:) > 20)); }
until_true 15 tray_has_icon || fail "no icon in the tray: $(cat "$dir/agent.log")"

# A window's frame on the screen, with a margin, as import's -crop takes it.
frame_of() {
  local id=$1 margin=8 x y w h
  read -r x y w h < <(xwininfo -id "$id" -frame |
    awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
         /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
  # -frame gives the client size; openbox's title bar and border lie above and around it.
  local top=$((y - 30 < 0 ? 0 : y - 30))
  echo "$((w + 2 * margin))x$((h + (y - top) + margin))+$((x - margin))+$top"
}

window_titled() { xdotool search --onlyvisible --name "^$1\$" | head -n 1; }

open_menu() {
  local x y
  read -r x y < <(xwininfo -id "$trayer" |
    awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}')
  # Near the icon's lower edge, so that the menu leaves the icon in sight.
  xdotool mousemove $((x + 16)) $((y + 29)) click 3
  until_true 5 test "$(xdotool search --onlyvisible --pid "$agent" | wc -l)" -ge 2 ||
    fail "the tray menu did not open"
}
menu_closed() { test "$(xdotool search --onlyvisible --pid "$agent" | wc -l)" -le 1; }

# The tray menu, at the top right beside the icon.
open_menu
import -window root -crop 320x190+960+0 +repage "$out/tray-menu.png"
xdotool key Escape
until_true 5 menu_closed || fail "the tray menu did not close"

# The power key opens the confirmation, with the pointer on "Shut down".
remote press power
until_true 10 window_titled "Sonavista - Shut Down" || fail "no shut-down confirmation"
shutdown=$(window_titled "Sonavista - Shut Down")
import -window root -crop "$(frame_of "$shutdown")" +repage "$out/shut-down.png"
# The remote moves the pointer 80 pixels right, onto "Cancel", and clicks.
remote move 80 0
remote press left
until_true 10 bash -c "! xdotool search --onlyvisible --name '^Sonavista - Shut Down\$' >/dev/null" ||
  fail "Cancel did not close the confirmation"

# About from the menu: the second item.
open_menu
xdotool key Down Down Return
until_true 10 window_titled "About Sonavista 100" || fail "no About window"
about=$(window_titled "About Sonavista 100")
import -window root -crop "$(frame_of "$about")" +repage "$out/about.png"
# The pointer stands on OK: the remote's left button closes it.
remote press left
until_true 10 bash -c "! xdotool search --onlyvisible --name '^About Sonavista 100\$' >/dev/null" ||
  fail "OK did not close the About window"

# Exit, the menu's last item, ends the agent.
open_menu
xdotool key Up Return
until_true 10 bash -c "! kill -0 $agent 2>/dev/null" || fail "Exit did not end the agent"

setup_title="Sonavista - Device Setup V$("$dir/keyloom" --version | cut -d' ' -f2)"

# The setup tool at the scale it is drawn at (1 or 1.5; QT_SCALE_FACTOR, as a desktop that
# scales its programs sets it), its pictures named with SUFFIX: the Device Setup window, its
# message window, the Browse dialog, the third key's list and face with the long program name,
# the map editor and the key editor. Clicks are given in the design's pixels.
setup_pictures() {
  local scale=$1 suffix=$2
  at() { awk -v v="$1" -v s="$scale" 'BEGIN { printf "%d", v * s + 0.5 }'; }
  click() { xdotool mousemove --window "$1" "$(at "$2")" "$(at "$3")" click 1; }
  shot() { import -window root -crop "$(frame_of "$1")" +repage "$out/$2$suffix.png"; }

  QT_SCALE_FACTOR=$scale XDG_DATA_HOME=$dir/share "$dir/keyloom" >"$dir/keyloom.log" 2>&1 &
  local setup=$!
  pids+=("$setup")
  until_true 15 window_titled "$setup_title" ||
    fail "no Device Setup window: $(cat "$dir/keyloom.log")"
  local device_setup
  device_setup=$(window_titled "$setup_title")
  # The pointer away from the window, so that it stands over no button.
  xdotool mousemove 5 1000
  shot "$device_setup" device-setup

  # Browse on the third key opens the file dialog in the programs' directory.
  click "$device_setup" 349 292
  until_true 10 window_titled "Open" || fail "no Browse dialog"
  local browse
  browse=$(window_titled "Open")
  # The directory is listed in the background: until it shows, the list is one colour.
  local listing="$(at 300)x$(at 150)+$(at 130)+$(at 100)"
  until_true 10 test "$(import -window "$browse" -crop "$listing" -format %k info:)" -gt 4 ||
    fail "the Browse dialog listed no files"
  shot "$browse" browse
  xdotool windowactivate --sync "$browse" key Escape
  until_true 10 bash -c "! xdotool search --onlyvisible --name '^Open\$' >/dev/null" ||
    fail "Escape did not close the Browse dialog"

  # The third key's list, open on its last program, whose name is 263 characters long; chosen,
  # it goes on the face.
  click "$device_setup" 255 262
  until_true 10 test "$(xdotool search --onlyvisible --pid "$setup" | wc -l)" -ge 2 ||
    fail "the list did not open"
  xdotool key End
  xdotool mousemove 5 1000
  import -window root "$out/long-name-list$suffix.png"
  xdotool key Return
  until_true 10 test "$(xdotool search --onlyvisible --pid "$setup" | wc -l)" -eq 1 ||
    fail "the list did not close"
  shot "$device_setup" long-name

  # A click on that face: the program is not installed, the message window says so.
  click "$device_setup" 442 276
  until_true 10 window_titled "Sonavista - Device Setup" || fail "no message window"
  local message
  message=$(window_titled "Sonavista - Device Setup")
  xdotool mousemove 5 1000
  shot "$message" message
  xdotool windowactivate --sync "$message" key Return
  until_true 10 bash -c "! xdotool search --onlyvisible --name '^Sonavista - Device Setup\$' >/dev/null" ||
    fail "Ok did not close the message window"

  # OPEN shows the map editor; the first program's second button is selected from the keyboard.
  click "$device_setup" 385 414
  until_true 10 window_titled "Sonavista - Editor" || fail "no map editor: $(cat "$dir/keyloom.log")"
  local map_editor
  map_editor=$(window_titled "Sonavista - Editor")
  click "$map_editor" 200 210
  xdotool key Home Down
  xdotool mousemove 5 1000
  shot "$map_editor" map-editor

  # Modify opens the key editor over it; Ctrl+Shift+P is held until the capture box shows it.
  editors() { xdotool search --onlyvisible --name '^Sonavista - Editor$' | wc -l; }
  click "$map_editor" 434 90
  until_true 10 test "$(editors)" -ge 2 || fail "no key editor"
  local key_editor box empty_box
  key_editor=$(xdotool search --onlyvisible --name '^Sonavista - Editor$' | grep -vx "$map_editor" | head -n 1)
  xdotool windowactivate --sync "$key_editor"
  box="$(at 245)x$(at 18)+$(at 114)+$(at 124)"
  empty_box=$(import -window "$key_editor" -crop "$box" -format %k info:)
  xdotool keydown ctrl keydown shift keydown p
  until_true 10 test "$(import -window "$key_editor" -crop "$box" -format %k info:)" -gt "$empty_box" ||
    fail "the key editor captured nothing"
  xdotool keyup p keyup shift keyup ctrl
  xdotool mousemove 5 1000
  shot "$key_editor" key-editor
  # Cancel in the key editor, then in the map editor: mapping.txt stays as it was.
  click "$key_editor" 330 190
  until_true 10 test "$(editors)" -eq 1 || fail "Cancel did not close the key editor"
  click "$map_editor" 423 274
  until_true 10 test "$(editors)" -eq 0 || fail "Cancel did not close the map editor"

  # Cancel closes it, device.txt being there.
  click "$device_setup" 431 498
  until_true 10 bash -c "! kill -0 $setup 2>/dev/null" || fail "Cancel did not close the setup tool"
}

setup_pictures 1 ""
setup_pictures 1.5 "-1.5x"
echo "screenshots: wrote $out/tray-menu.png, $out/shut-down.png, $out/about.png, and the setup" \
  "tool's device-setup, message, browse, long-name-list, long-name, map-editor and key-editor" \
  "pictures at scale 1 and 1.5 (-1.5x.png)"
