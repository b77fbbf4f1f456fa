#!/usr/bin/env bash
# Measures the agent and writes BENCHMARKS.md from what it measured: the desktop harness twice on
# a private desktop (scripts/with-test-services.sh), then the in-process benchmarks. Options go to
# the harness (--presses N, --idle-seconds S); with --out FILE the report goes there instead.
set -euo pipefail
cd "$(dirname "$0")/.."

out=BENCHMARKS.md
harness=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --out) out=$2; shift 2 ;;
    --presses|--idle-seconds) harness+=("$1" "$2"); shift 2 ;;
    *) echo "bench.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

scripts/install-deps.sh build bench
scripts/build.sh --bench >/dev/null

runs=()
for run in 1 2; do
  file=$(mktemp)
  scripts/with-test-services.sh build/bin/desktop_bench --agent build/bin/sonavista \
    "${harness[@]}" >"$file"
  runs+=("$file")
done
inprocess=$(build/bin/in_process_benchmark --benchmark_min_time=0.2 2>/dev/null)

figure() { awk -v name="$1" '$1 == name { print $2 }' "$2"; }
both() { echo "$(figure "$1" "${runs[0]}") / $(figure "$1" "${runs[1]}")"; }
pair() { echo "$(figure "$1" "${runs[0]}"), $(figure "$2" "${runs[0]}") / $(figure "$1" "${runs[1]}"), $(figure "$2" "${runs[1]}")"; }
# times PEER AGENT FILE: how many times the agent's figure goes into the peer's, in one run.
times() {
  awk -v peer="$(figure "$1" "$3")" -v agent="$(figure "$2" "$3")" \
    'BEGIN { if (peer != "" && agent > 0) printf "%.1f×", peer / agent; else printf "?" }'
}
# ratios: the peer's press time over the agent's at the median and at p99, run by run.
ratios() {
  local run cells=()
  for run in "${runs[@]}"; do
    cells+=("$(times xbindkeys_xdotool_p50_ms agent_p50_ms "$run"), $(times xbindkeys_xdotool_p99_ms agent_p99_ms "$run")")
  done
  echo "${cells[0]} / ${cells[1]}"
}

{
  echo "# Benchmarks"
  echo
  echo "Written by \`scripts/bench.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC'); every figure below is"
  echo "measured by it, two runs side by side (run 1 / run 2)."
  echo
  echo "## Machine"
  echo
  echo "- $(nproc) cores: $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)"
  echo "- $(. /etc/os-release && echo "$PRETTY_NAME"), kernel $(uname -r)"
  echo "- load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) (the machine is shared)"
  echo
  echo "## Method"
  echo
  echo "\`build/bin/desktop_bench\` runs on the private Xvfb + openbox desktop of"
  echo "\`scripts/with-test-services.sh\`. It installs the agent built here in a temporary directory"
  echo "with a 10 ms tick and a map whose one player is its own window, serves the virtual"
  echo "receiver's socket itself and times each press from the moment the button's report is sent"
  echo "to the moment its window receives the key press."
  echo
  echo "It feeds the agent as a receiver does: a report when the button goes down and one when it"
  echo "comes up, each sent at once (behind any report the agent has not read yet), and between them"
  echo "idle reports, left out while the agent has not read the last one (as \`sonavista-remote\`"
  echo "does), at two paces, 1 000 presses each (unless \`--presses\` says otherwise): every 50 ms (the virtual"
  echo "remote's default, slower than the tick as a receiver's idle reports must be: see below) and"
  echo "one per 10 ms tick slot. A second set of half as many presses at each pace also notes when"
  echo "the agent has read the press (its socket's send queue is empty), which splits each press into"
  echo "the wait for the tick that reads it and the action itself, read to key press; those presses"
  echo "are not in the press rows, since noting the read means looking at the socket every 0.1 ms"
  echo "while a press waits, which loads the cores the agent runs on. Presses are 30 to 40 ms"
  echo "apart (a random part of a tick added), so that they fall at any moment of a tick. X requests per press"
  echo "are counted by a second agent (after the first has ended) that talks to the X server through"
  echo "\`xtrace\`: every request of its connections while the player, already found, gets 50 presses,"
  echo "less what it asks while idle for as long."
  echo
  echo "The peer is what a user would set up instead: xbindkeys binding F9 to"
  echo "\`xdotool key space\`, timed from the F9 key press (XTest) to the same window's key press."
  echo "The press goal is a ratio to it, measured in the same run, so that it holds whatever else"
  echo "the shared machine is doing: the agent at least 20 times faster at the median and 4 times"
  echo "at p99. The press times themselves are shown for information."
  echo "Idle CPU comes from \`/proc/PID/schedstat\`, system calls from \`strace -c -f\`, resident"
  echo "memory from \`VmRSS\`, start-up from the agent's start to its \`receiver connected\` line"
  echo "(the median of 11 starts 300 ms apart, and the slowest of them). Idle CPU with no receiver"
  echo "is measured from a second after the agent let go of it, when the icon has changed."
  echo "The harness itself sleeps between its chores (the next idle report, the agent's lines, the"
  echo "player's key), so that it does not load the two cores it times the agent on."
  echo "CPU per tick is set beside a plain loop run by the harness for as long in the same run: a"
  echo "process that wakes on a 10 ms timer and reads a directory watch without waiting, the least an"
  echo "idle tick can cost on this machine at that time."
  echo "The event loop is pinged through one of the agent's X windows (\`_NET_WM_PING\`, answered"
  echo "on its user-interface thread) every 1 to 5 ms while the receiver sends a report only every"
  echo "150 ms, so that most reads wait; a ping that comes while the loop is blocked waits too."
  echo
  echo "## Figures"
  echo
  echo "| figure | run 1 / run 2 | goal |"
  echo "|---|---|---|"
  echo "| press report → key press at the player, p50, p99 (ms, 10 ms tick; receiver idle every 50 ms) | $(pair agent_p50_ms agent_p99_ms) | information (this shared machine) |"
  echo "| the press read by the agent → key press at the player (presses with reads timed), p50, p99 (ms) | $(pair agent_action_p50_ms agent_action_p99_ms) | |"
  echo "| press report → key press, receiver idle every 10 ms tick slot, p50, p99 (ms) | $(pair agent_tick_rate_p50_ms agent_tick_rate_p99_ms) | |"
  echo "| the press read by the agent → key press at the player (presses with reads timed), p50, p99 (ms) | $(pair agent_action_tick_rate_p50_ms agent_action_tick_rate_p99_ms) | |"
  echo "| same through xbindkeys → \`xdotool key\`, p50, p99 (ms) | $(pair xbindkeys_xdotool_p50_ms xbindkeys_xdotool_p99_ms) | the peer |"
  echo "| the peer's press time over the agent's (receiver idle every 50 ms, same run), p50, p99 | $(ratios) | ≥ 20×, ≥ 4× |"
  echo "| X requests per press (program button, player already found) | $(both x_requests_per_press) | ≤ 8 |"
  echo "| presses lost, receiver idle every 50 ms / every tick slot | $(both agent_lost) / $(both agent_tick_rate_lost) | |"
  echo "| share of time the event loop is blocked: pings answered later than 5 ms, receiver 150 ms apart (%) | $(both loop_blocked_percent) | ≤ 5 |"
  echo "| event loop ping round trip, p50, p99 (ms) | $(pair loop_ping_p50_ms loop_ping_p99_ms) | |"
  echo "| idle CPU, receiver idle every 50 ms (% of a core) | $(both idle_cpu_streaming_percent) | ≤ 0.3 |"
  echo "| idle CPU, receiver idle every tick slot (% of a core) | $(both idle_cpu_streaming_tick_rate_percent) | information: one wake-up per tick |"
  echo "| idle CPU, no receiver (% of a core) | $(both idle_cpu_no_receiver_percent) | ≤ 0.3 |"
  echo "| CPU per idle tick, receiver idle every 50 ms / every tick slot (µs) | $(both cpu_per_idle_tick_us) / $(both cpu_per_idle_tick_tick_rate_us) | ≤ 30 every 50 ms; every tick slot for information |"
  echo "| CPU per tick of a plain loop (timer wake-up, watch read), same run (µs) | $(both plain_loop_cpu_per_tick_us) | the goal's basis |"
  echo "| system calls per idle tick, receiver every 50 ms / every tick slot / none | $(both syscalls_per_idle_tick) / $(both syscalls_per_idle_tick_tick_rate) / $(both syscalls_per_idle_tick_no_receiver) | ≤ 4 |"
  echo "| resident memory (MiB) | $(both rss_mib) | ≤ 30 |"
  echo "| start to first receiver connect, median of 11 starts (ms) | $(both start_to_connect_ms) | ≤ 80 |"
  echo "| slowest of those starts (ms) | $(both start_to_connect_slowest_ms) | |"
  echo
  echo "X requests per press by kind, run 1: \`$(figure x_request_kinds_per_press "${runs[0]}")\`;"
  echo "run 2: \`$(figure x_request_kinds_per_press "${runs[1]}")\`. X requests per idle tick:"
  echo "$(both x_requests_idle_per_tick)."
  echo
  echo "## In-process costs (Google Benchmark, \`build/bin/in_process_benchmark\`)"
  echo
  echo '```'
  echo "$inprocess"
  echo '```'
  echo
  cat bench/NOTES.md
} >"$out"
rm -f "${runs[@]}"
echo "bench.sh: wrote $out"
