#!/usr/bin/env bash
# Installs what is missing, builds everything, sets up the demo installation
# under build/demo (once) and starts the application in its Prestadores
# folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C build -j"$(nproc 2>/dev/null || echo 2)"

work=$root/build/demo/Rudizoravudezoreru/Prestadores
if [ ! -d "$work/Datos" ]; then
  "$root/build/bin/prestadores" --setup-demo "$root/build/demo"
fi
cd "$work"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  echo "run: no display; starting under Xvfb" >&2
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$root/build/bin/prestadores" "$@"
fi
exec "$root/build/bin/prestadores" "$@"
