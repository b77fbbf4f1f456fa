#!/usr/bin/env bash
# A short demonstration on the current display: the agent with the bundled configuration, driven
# by the virtual remote. Application key 1 is given to a stand-in for mpv, a small window of
# class "mpv" that records the keys it receives. Run by scripts/run.sh on machines without a
# desktop, inside a private virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$PWD/build/bin

demo=$(mktemp -d "${TMPDIR:-/tmp}/sonavista-demo.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$demo"
}
trap cleanup EXIT

cp "$bin/sonavista" "$bin/sonavista-remote" "$demo/"
mkdir "$demo/config"
cp data/config/config.ini data/config/mapping.txt "$demo/config/"
cat >"$demo/mpv" <<EOF
#!/bin/sh
exec "$bin/sv_test_client" mpv "mpv - demo" "$demo/keys.log"
EOF
chmod +x "$demo/mpv"
printf '%s\r\n' "Multi-Media Control Device Setup File" "" "CTRL MOUSE_MOVEMENT = 5" "" \
  "App_Name = mpv" "$demo/mpv" "App_Name = None" "Not Set" "App_Name = None" "Not Set" "" \
  "- END -" >"$demo/config/device.txt"

cat >"$demo/script" <<'EOF'
await-client 10000
wait 300
# Application key 1: mpv has no window yet, so the agent starts it.
press app1
wait 1500
# Program button 1 (play/pause: the media key, a key stroke here as the stand-in has no MPRIS
# player), then a held program button 4 (seek back, repeating).
press btn1
wait 300
hold btn4 800
wait 300
# Volume down two steps and up one (a twentieth of the range each), then mute.
press voldown
wait 200
press voldown
wait 200
press volup
wait 200
press mute
wait 300
# The mouse keys: 30 pixels right and 20 down, then a left click.
move 10 0 150
move 0 10 100
press left
wait 500
quit
EOF

echo "== starting the virtual remote and the agent (--verbose) =="
"$demo/sonavista-remote" --socket "$demo/receiver" --script "$demo/script" >"$demo/remote.log" &
remote=$!
pids+=("$remote")
for _ in $(seq 100); do [[ -S $demo/receiver ]] && break; sleep 0.05; done
before=$(xdotool getmouselocation 2>/dev/null | cut -d' ' -f1-2 || true)
volume_before=$(pactl get-sink-volume @DEFAULT_SINK@ 2>/dev/null | head -1 || true)
"$demo/sonavista" --virtual-receiver "$demo/receiver" --verbose \
  > >(grep --line-buffered -v QStandardPaths | sed -u 's/^/  agent: /') 2>&1 &
pids+=("$!")
wait "$remote" || true
sleep 0.5

echo "== what the stand-in mpv received =="
grep -E '^(press|release|button)' "$demo/keys.log" 2>/dev/null | sed 's/^/  /' || echo "  nothing"
echo "== the pointer =="
echo "  before: $before   after: $(xdotool getmouselocation | cut -d' ' -f1-2)"
if command -v pactl >/dev/null && pactl info >/dev/null 2>&1; then
  echo "== the sound server's default sink =="
  echo "  before: $volume_before"
  echo "  after:  $(pactl get-sink-volume @DEFAULT_SINK@ | head -1)"
  pactl get-sink-mute @DEFAULT_SINK@ | sed 's/^/  /'
fi
pkill -f "$demo/mpv" 2>/dev/null || pkill -f "mpv - demo" 2>/dev/null || true
