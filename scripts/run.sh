#!/usr/bin/env bash
# Installs what is missing, builds everything, and starts the application on
# the demo installation.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C build -j"$(nproc 2>/dev/null || echo 2)"

if [ -x build/bin/prestadores ]; then
  exec build/bin/prestadores "$@"
fi
echo "Built the table layer and its tools in build/bin (dbftool)."
echo "The application itself is not part of this build yet; nothing to start."
