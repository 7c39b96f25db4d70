#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/*_fuzz.cc, listed in fuzz/CMakeLists.txt)
# with clang and runs each for SECONDS (default 60), starting from the seeds in
# fuzz/corpus/NAME and the saved reproducers in fuzz/regressions/NAME.
#
#   scripts/fuzz.sh [--asan] [--parallel] [--only NAME]... [SECONDS]
#
# By default the targets fuzz under the undefined-behaviour sanitizer only
# (build-fuzz), which runs several times as many inputs a second as the
# address sanitizer does; at the end every input the run kept (the grown
# corpus and any crash input) is replayed once under both sanitizers
# (build-fuzz-asan).  --asan fuzzes under both sanitizers throughout.
# New inputs collect in fuzz/corpus-run/NAME, crash inputs in
# build-fuzz*/artifacts/TARGET/.  --parallel runs the targets side by side,
# one process each, instead of one after another; --only NAME (cdx, dbf,
# ops) runs just the targets named.  Prints, per target, the inputs run,
# inputs per second and the coverage counters reached (of those
# instrumented).  Exits non-zero when any target crashed, in the run or in the replay.
set -euo pipefail

asan_throughout=0
parallel=0
only=()
while [ $# -gt 0 ]; do
  case "$1" in
    --asan) asan_throughout=1; shift ;;
    --parallel) parallel=1; shift ;;
    --only) only+=("$2_fuzz"); shift 2 ;;
    *) break ;;
  esac
done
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
  target=$(basename "$src" .cc)
  if ((${#only[@]})) && [[ " ${only[*]} " != *" $target "* ]]; then
    continue
  fi
  targets+=("$target")
done
if ((${#targets[@]} == 0)); then
  echo "fuzz.sh: no such target: ${only[*]}" >&2
  exit 2
fi
asan_build=$root/build-fuzz-asan
if ((asan_throughout)); then
  build=$asan_build
  build_targets "$build" address,undefined
else
  build=$root/build-fuzz
  build_targets "$build" undefined
  build_targets "$asan_build" address,undefined
fi

# Fuzzes one target; writes its summary line to $build/TARGET.summary and
# exits non-zero when it crashed.
fuzz_target() {
  local target=$1 name=${1%_fuzz}
  local corpus=$root/fuzz/corpus-run/$name artifacts=$build/artifacts/$1
  mkdir -p "$corpus" "$artifacts"
  local inputs=("$corpus") extra
  for extra in "$root/fuzz/corpus/$name" "$root/fuzz/regressions/$name"; do
    [ -d "$extra" ] && inputs+=("$extra")
  done
  # Each input of the operations target lights up some 18,000 features, and
  # the entropic schedule's count of how often each is seen took a third of
  # its time: it runs with the plain schedule.
  local schedule=()
  [ "$name" = ops ] && schedule=(-entropic=0)
  echo "fuzz: running $target for ${seconds}s"
  local log=$build/$target.log crashed=0
  if ! "$build/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      "${schedule[@]}" -print_final_stats=1 -artifact_prefix="$artifacts/" "${inputs[@]}" \
      >"$log" 2>&1; then
    tail -40 "$log" >&2
    echo "fuzz: $target failed; reproducer in $artifacts/" >&2
    crashed=1
  fi
  local runs rate counters cov pct
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  counters=$(sed -n 's/.*(\([0-9]*\) inline 8-bit counters).*/\1/p' "$log" | head -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\) .*/\1/p' "$log" | tail -1)
  pct=$(awk -v c="${cov:-0}" -v n="${counters:-0}" 'BEGIN { if (n > 0) printf "%.1f", 100 * c / n; else print "?" }')
  echo "$target: ${runs:-?} inputs, ${rate:-?} inputs/s, coverage ${cov:-?} of ${counters:-?} counters (${pct} %), load average $(cut -d' ' -f1 /proc/loadavg)" \
    >"$build/$target.summary"
  return $crashed
}

status=0
if ((parallel)); then
  pids=()
  for target in "${targets[@]}"; do
    fuzz_target "$target" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do
    wait "$pid" || status=1
  done
else
  for target in "${targets[@]}"; do
    fuzz_target "$target" || status=1
  done
fi

summary=()
for target in "${targets[@]}"; do
  line=$(cat "$build/$target.summary")
  if ! ((asan_throughout)); then
    # Every input kept, once each, under the address sanitizer too.
    corpus=$root/fuzz/corpus-run/${target%_fuzz}
    artifacts=$build/artifacts/$target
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
