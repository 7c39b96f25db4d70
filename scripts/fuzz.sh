#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/*_fuzz.cc, listed in fuzz/CMakeLists.txt)
# with clang and runs each for SECONDS (default 60), starting from the seeds in
# fuzz/corpus/NAME and the saved reproducers in fuzz/regressions/NAME.
#
#   scripts/fuzz.sh [--asan] [SECONDS]
#
# By default the targets fuzz under the undefined-behaviour sanitizer only
# (build-fuzz), which runs several times as many inputs a second as the
# address sanitizer does; at the end every input the run kept (the grown
# corpus and any crash input) is replayed once under both sanitizers
# (build-fuzz-asan).  --asan fuzzes under both sanitizers throughout.
# New inputs collect in fuzz/corpus-run/NAME, crash inputs in
# build-fuzz*/artifacts/TARGET/.  Prints, per target, the inputs run, inputs
# per second and the coverage counters reached (of those instrumented).
# Exits non-zero when any target crashed, in the run or in the replay.
set -euo pipefail

asan_throughout=0
if [ "${1:-}" = --asan ]; then
  asan_throughout=1
  shift
fi
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)

# Configures and builds the targets in $1 with the sanitizers in $2.
build_targets() {
  cmake -S "$root" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DPRESTADORES_FUZZ=ON -DPRESTADORES_BENCH=OFF -DPRESTADORES_SANITIZE=OFF \
    -DPRESTADORES_FUZZ_SANITIZERS="$2" >/dev/null
  ninja -C "$1" -j2 "${targets[@]}"
}

targets=()
for src in "$root"/fuzz/*_fuzz.cc; do
  targets+=("$(basename "$src" .cc)")
done
asan_build=$root/build-fuzz-asan
if ((asan_throughout)); then
  build=$asan_build
  build_targets "$build" address,undefined
else
  build=$root/build-fuzz
  build_targets "$build" undefined
  build_targets "$asan_build" address,undefined
fi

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
  line="$target: ${runs:-?} inputs, ${rate:-?} inputs/s, coverage ${cov:-?} of ${counters:-?} counters (${pct} %), load average $(cut -d' ' -f1 /proc/loadavg)"

  if ! ((asan_throughout)); then
    # Every input kept, once each, under the address sanitizer too.
    replay_log=$asan_build/$target.replay.log
    replay=("$corpus")
    [ -n "$(ls -A "$artifacts")" ] && replay+=("$artifacts")
    kept=$(find "${replay[@]}" -type f | wc -l)
    if ! "$asan_build/bin/$target" -runs=0 -timeout=30 -rss_limit_mb=2048 \
        -artifact_prefix="$asan_build/" "${replay[@]}" >"$replay_log" 2>&1; then
      tail -40 "$replay_log" >&2
      echo "fuzz: $target failed when its inputs were replayed under the address sanitizer" >&2
      status=1
      line+="; replay of $kept inputs under ASan FAILED"
    else
      line+="; $kept inputs replayed under ASan, clean"
    fi
  fi
  summary+=("$line")
done
printf '%s\n' "${summary[@]}"
exit $status
