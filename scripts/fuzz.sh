#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/*_fuzz.cc, listed in fuzz/CMakeLists.txt) with clang into build-fuzz and
# runs each for SECONDS (default 60), starting from the seeds in
# fuzz/corpus/NAME and the saved reproducers in fuzz/regressions/NAME.
# New inputs collect in fuzz/corpus-run/NAME, crash inputs in
# build-fuzz/artifacts/TARGET/.  Prints, per target, the inputs run, inputs
# per second and the coverage counters reached (of those instrumented).
# Exits non-zero when any target crashed.
set -euo pipefail

seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DPRESTADORES_FUZZ=ON -DPRESTADORES_BENCH=OFF -DPRESTADORES_SANITIZE=OFF >/dev/null

targets=()
for src in "$root"/fuzz/*_fuzz.cc; do
  targets+=("$(basename "$src" .cc)")
done
ninja -C "$build" -j2 "${targets[@]}"

status=0
summary=()
for target in "${targets[@]}"; do
  name=${target%_fuzz}
  corpus=$root/fuzz/corpus-run/$name
  artifacts=$build/artifacts/$target
  mkdir -p "$corpus" "$artifacts"
  inputs=("$corpus")
  for extra in "$root/fuzz/corpus/$name" "$root/fuzz/regressions/$name"; do
    [ -d "$extra" ] && inputs+=("$extra")
  done
  echo "fuzz: running $target for ${seconds}s"
  log=$build/$target.log
  if ! "$build/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "${inputs[@]}" >"$log" 2>&1; then
    tail -40 "$log" >&2
    echo "fuzz: $target failed; reproducer in $artifacts/" >&2
    status=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  counters=$(sed -n 's/.*(\([0-9]*\) inline 8-bit counters).*/\1/p' "$log" | head -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\) .*/\1/p' "$log" | tail -1)
  pct=$(awk -v c="${cov:-0}" -v n="${counters:-0}" 'BEGIN { if (n > 0) printf "%.1f", 100 * c / n; else print "?" }')
  summary+=("$target: ${runs:-?} inputs, ${rate:-?} inputs/s, coverage ${cov:-?} of ${counters:-?} counters (${pct} %), load average $(cut -d' ' -f1 /proc/loadavg)")
done
printf '%s\n' "${summary[@]}"
exit $status
