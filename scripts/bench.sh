#!/usr/bin/env bash
# Builds the benchmarks in a release build and runs every comparison with
# repetitions, then prints one table of medians: each of our rows on one
# line beside every peer doing the same work in the same run, each with the
# ratio ours/peer in items per second (above 1: ours is faster).  The
# machine's load average is printed at the start and at the end; figures
# taken on a loaded machine are not results.
#
#   scripts/bench.sh [--reps N] [--filter REGEX] [--only dbf|index|wbrowse|busquedas|envio|practicas|informes|importar|revision|report|arranque]...
#
# Environment: BENCH_BUILD_DIR (default build-bench), BENCH_OUT (folder for
# the raw JSON, default $BENCH_BUILD_DIR/results).
set -euo pipefail
cd "$(dirname "$0")/.."

reps=5
filter=""
only=()
while (($#)); do
  case "$1" in
    --reps) reps="$2"; shift 2 ;;
    --filter) filter="$2"; shift 2 ;;
    --only) only+=("$2"); shift 2 ;;
    -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
    *) echo "bench.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
((${#only[@]})) || only=(dbf index wbrowse busquedas envio practicas importar informes revision report arranque)

build="${BENCH_BUILD_DIR:-build-bench}"
out="${BENCH_OUT:-$build/results}"

bash scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPRESTADORES_BENCH=ON \
  -DPRESTADORES_SANITIZE=OFF >/dev/null
targets=()
for b in "${only[@]}"; do
  case "$b" in
    arranque) targets+=(prestadores) ;;  # the program itself, timed by a script
    *) targets+=("${b}_bench") ;;
  esac
done
ninja -C "$build" "${targets[@]}" >/dev/null
mkdir -p "$out"
rm -f "$out"/*.err

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
# Clock and caches, as the system reports them (a virtual machine's clock is
# the host's nominal one).
mhz=$(grep -m1 'cpu MHz' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//; s/\..*//')
caches=$(LC_ALL=C lscpu 2>/dev/null | sed -n 's/^\(L[123][di]\?\) cache: *\(.*\)$/\1 \2/p' | paste -sd, - | sed 's/,/, /g')
echo "cpu: ${mhz:-?} MHz; ${caches:-caches unknown}"
echo "repetitions: $reps (medians shown)"

gbench_args=(--benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true
  --benchmark_format=json)
[ -n "$filter" ] && gbench_args+=(--benchmark_filter="$filter")

# The benchmarks' own messages (Qt's, on the offscreen platform) go to
# $out/NAME.err, shown only when a benchmark fails.
shown_on_failure() {
  local err=$1
  shift
  if ! "$@" 2>>"$err"; then
    cat "$err" >&2
    echo "bench.sh: a benchmark failed; its messages are above" >&2
    exit 1
  fi
}

for b in "${only[@]}"; do
  case "$b" in
    report)
      : >"$out/report.txt"
      for ((i = 0; i < reps; i++)); do
        shown_on_failure "$out/report.err" env QT_QPA_PLATFORM=offscreen \
          "$build/bin/report_bench" 2000 >>"$out/report.txt"
      done
      ;;
    arranque)
      shown_on_failure "$out/arranque.err" bash scripts/arranque-bench.sh "$build/bin/prestadores" \
        "$reps" >"$out/arranque.txt"
      ;;
    *)
      shown_on_failure "$out/$b.err" env QT_QPA_PLATFORM=offscreen "$build/bin/${b}_bench" \
        "${gbench_args[@]}" --benchmark_out="$out/$b.json" --benchmark_out_format=json >/dev/null
      ;;
  esac
done

python3 - "$out" "${only[@]}" <<'PY'
import json, os, re, statistics, sys

out, kinds = sys.argv[1], sys.argv[2:]

def rate(row):
    if "items_per_second" in row:
        return row["items_per_second"]
    unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[row.get("time_unit", "ns")]
    return 1.0 / (row["real_time"] * unit)

def human(v):
    for div, suffix in ((1e9, " G"), (1e6, " M"), (1e3, " k")):
        if v >= div:
            return f"{v / div:.3g}{suffix}"
    return f"{v:.3g}"

lines = []
for kind in kinds:
    path = os.path.join(out, kind + ".json")
    if kind == "report":
        path = os.path.join(out, "report.txt")
        if not os.path.exists(path):
            continue
        text = open(path).read()
        pages = [float(x) for x in re.findall(r"make pages\s+\S+ s\s+(\S+) pages/s", text)]
        rss = [float(x) for x in re.findall(r"peak RSS\s+(\S+) MiB", text)]
        if pages:
            lines.append(("report", "make 2000 pages (pages/s; goal 500)",
                          human(statistics.median(pages)), "", ""))
            lines.append(("report", "peak RSS (MiB)", f"{statistics.median(rss):.1f}", "", ""))
        continue
    if kind == "arranque":
        path = os.path.join(out, "arranque.txt")
        if not os.path.exists(path):
            continue
        text = open(path).read()
        cold = [float(x) for x in re.findall(r"start-up cold\s+(\S+) ms", text)]
        warm = [float(x) for x in re.findall(r"start-up warm\s+(\S+) ms", text)]
        if cold:
            lines.append(("arranque", "start-up to the main window, cold (ms)", f"{cold[0]:.1f}",
                          "", ""))
        if warm:
            lines.append(("arranque", "start-up to the main window, warm (ms, median)",
                          f"{statistics.median(warm):.1f}", "", ""))
        continue
    if not os.path.exists(path):
        continue
    data = json.load(open(path))
    medians = {}
    for row in data["benchmarks"]:
        # The median of the repetitions; a single run stands for itself.
        if row.get("aggregate_name") == "median":
            medians[row["run_name"]] = row
        elif row.get("run_type") == "iteration":
            medians.setdefault(row["run_name"], row)
    ours = {n: r for n, r in medians.items() if re.match(r"BM_\w+?_Ours", n.split("/")[0])}
    paired = set(ours)
    for name, row in ours.items():
        head, *args = name.split("/")
        base = head[: head.rindex("_Ours")]
        peers = []
        for pname, prow in medians.items():
            phead, *pargs = pname.split("/")
            if pname in ours or not phead.startswith(base + "_"):
                continue
            # The peer's arguments are ours, less our variant (exclusive,
            # shared) where the peer has one set-up for both.
            it = iter(args)
            if all(a in it for a in pargs):
                peers.append((phead[len(base) + 1:], prow))
                paired.add(pname)
        # One line per row of ours, its peers side by side in the order the
        # benchmark runs them.
        cells = []
        for peer, prow in peers:
            cells += [f"{peer} {human(rate(prow))}", f"{rate(row) / rate(prow):.2f}"]
        lines.append((kind, name, human(rate(row)), *cells))
    # Rows without a peer (screens against a small table of their own):
    # time per operation.
    for name, row in medians.items():
        if name in paired:
            continue
        lines.append((kind, name, f'{row["real_time"]:.4g} {row.get("time_unit", "ns")}/op',
                      "", ""))

width = max([5] + [len(l) for l in lines])
header = ["bench", "row", "ours/s"] + ["peer/s", "ratio"] * ((width - 3) // 2)
lines = [tuple(l) + ("",) * (width - len(l)) for l in lines]
w = [max(len(str(c)) for c in col) for col in zip(header, *lines)]
print(" | ".join(h.ljust(w[i]) for i, h in enumerate(header)))
print("-+-".join("-" * x for x in w))
for l in lines:
    print(" | ".join(str(c).ljust(w[i]) if i < 2 else str(c).rjust(w[i]) for i, c in enumerate(l)))
PY

echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
