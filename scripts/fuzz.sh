#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and UBSan) into build-fuzz/ and runs
# each for a long while, one after the other at low priority, then writes a summary of what every
# run did.
#
#   scripts/fuzz.sh [--seconds N] [--build-only] [TARGET...]
#
# Without TARGET every target runs, N seconds each (default 600). Each run grows its corpus in
# build-fuzz/corpus/TARGET (starting from the seeds in tests/fuzz/corpus/TARGET, which it never
# changes) and keeps its log in build-fuzz/logs/TARGET.log; an input that breaks the target goes
# to build-fuzz/crashes/TARGET/. build-fuzz/fuzz-summary.md lists executions and coverage of the
# latest run of every target. The exit status is 1 when a run found a crash.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=600
build_only=false
targets=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --build-only) build_only=true; shift ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSV_FUZZ=ON -DSV_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build-fuzz -j2 --target fuzz_targets
$build_only && exit 0

if [[ ${#targets[@]} -eq 0 ]]; then
  for seeds in tests/fuzz/corpus/*/; do targets+=("$(basename "$seeds")"); done
fi

out=build-fuzz
mkdir -p "$out/logs" "$out/runs"
status=0
for target in "${targets[@]}"; do
  [[ -x $out/bin/$target ]] || { echo "fuzz.sh: no target $target" >&2; exit 2; }
  mkdir -p "$out/corpus/$target" "$out/crashes/$target"
  log=$out/logs/$target.log
  echo "fuzzing $target for $seconds s (log: $log)"
  run_status=0
  nice -n 10 "$out/bin/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -dict=tests/fuzz/sonavista.dict -artifact_prefix="$out/crashes/$target/" \
    "$out/corpus/$target" "tests/fuzz/corpus/$target" >"$log" 2>&1 || run_status=$?

  # The last status line gives coverage (cov: code edges, ft: features); the final stats give
  # executions and time.
  last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -n 1 || true)
  cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$last")
  ft=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$last")
  corpus=$(sed -nE 's/.* corp: ([0-9]+\/[0-9a-zA-Z]+).*/\1/p' <<<"$last")
  runs=$(sed -nE 's/^stat::number_of_executed_units: ([0-9]+)/\1/p' "$log")
  time=$(sed -nE 's/^Done [0-9]+ runs in ([0-9]+) second.*/\1/p' "$log")
  if [[ $run_status -eq 0 ]]; then
    result=none
  else
    status=1
    result=$(ls -t "$out/crashes/$target" | head -n 1)
    result="${result:-exit status $run_status}"
    echo "fuzz.sh: $target broke: see $log and $out/crashes/$target/" >&2
  fi
  printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$target" "${time:-?}" "${runs:-?}" \
    "${cov:-?}" "${ft:-?}" "${corpus:-?}" "$result" >"$out/runs/$target"
done

{
  echo "Long fuzz runs, $(date -u +%Y-%m-%d) at commit $(git rev-parse --short HEAD), on $(nproc)"
  echo "cores shared with other work (libFuzzer, clang $(clang -dumpversion), ASan+UBSan):"
  echo
  echo "| target | seconds | executions | cov | ft | corpus (units/bytes) | crash |"
  echo "|---|---|---|---|---|---|---|"
  cat "$out"/runs/*
} >"$out/fuzz-summary.md"
echo "summary: $out/fuzz-summary.md"
exit $status
