#!/usr/bin/env bash
# scripts/arranque-bench.sh BIN [RUNS]: start-up of the program, from exec
# until its main window is first drawn and handed to the screen, on the
# offscreen platform.
#
# Makes a demo installation with `BIN --setup-demo` in a new folder, then
# starts BIN on it RUNS + 1 times (default 5): the first run is the cold one
# (the first after its files were written; the system's file cache is not
# dropped, which needs root), the others are warm.  The main window counts
# as shown when Qt's widget painting log says it flushed the window; on the
# offscreen platform a window shown is also the active one, so it takes keys
# from then on.  Each run is ended by its process id as soon as it is shown.
# Every run has its own XDG_RUNTIME_DIR.  Prints one line per run:
#   start-up cold   123.4 ms
#   start-up warm    98.7 ms
set -euo pipefail
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
runs=${2:-5}
dir=$(mktemp -d /tmp/arranque-bench.XXXXXX)
trap 'rm -rf "$dir"' EXIT
QT_QPA_PLATFORM=offscreen "$bin" --setup-demo "$dir/demo" >/dev/null 2>&1

python3 - "$bin" "$dir" "$runs" <<'PY'
import os, subprocess, sys, time

binary, folder, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
marker = b"Flushing QRegion("
for run in range(runs + 1):
    runtime = os.path.join(folder, f"run{run}")
    os.mkdir(runtime, 0o700)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=runtime,
               HOME=folder, QT_LOGGING_RULES="qt.widgets.painting=true")
    start = time.monotonic()
    proc = subprocess.Popen([binary, "--instalacion", os.path.join(folder, "demo")],
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    shown = None
    for line in proc.stderr:
        if marker in line and b"of QMainWindow(" in line:
            shown = time.monotonic() - start
            break
    proc.terminate()
    proc.communicate()
    if shown is None:
        sys.exit("arranque-bench: the main window was never shown")
    print(f"start-up {'cold' if run == 0 else 'warm'} {shown * 1000:8.1f} ms")
PY
