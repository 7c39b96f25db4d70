#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/*_fuzz.cc) with clang into build-fuzz and
# runs each for SECONDS (default 60), starting from the seeds in
# fuzz/corpus/NAME and the saved reproducers in fuzz/regressions/NAME.
# New inputs collect in fuzz/corpus-run/NAME, crash inputs in
# build-fuzz/artifacts/TARGET/.  Exits non-zero when any target crashed.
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
  if ! "$build/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "${inputs[@]}"; then
    echo "fuzz: $target failed; reproducer in $artifacts/" >&2
    status=1
  fi
done
exit $status
