#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal
# build, under the C locale and again under the users' own (es_AR.UTF-8, with
# a decimal comma), and once under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)

# Runs a command under locale $1 alone, whatever the caller's settings.
in_locale() {
  env -u LC_ALL -u LC_NUMERIC -u LC_CTYPE -u LC_MESSAGES -u LC_TIME -u LC_MONETARY \
    -u LC_COLLATE -u LANGUAGE LANG="$1" "${@:2}"
}

# A private print system with its test queues for every run below; the
# print tests fail rather than skip when PRESTADORES_IMPRESION is set.
print_dir=$(mktemp -d /tmp/prestadores-impresion.XXXXXX)
trap 'bash scripts/print-system.sh stop "$print_dir"' EXIT
CUPS_SERVER=$(bash scripts/print-system.sh start "$print_dir" | sed -n 's/^CUPS_SERVER=//p')
export CUPS_SERVER
export PRESTADORES_IMPRESION="$print_dir"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C build -j"$jobs"
in_locale C ctest --test-dir build --output-on-failure -j"$jobs"
# A whole month through the keyboard in a virtual X session, under C and
# under es_AR.UTF-8: the two submission files and month tables must be the
# same bytes apart from the date of last change in their headers.
e2e_c=$(mktemp -d /tmp/e2e-month-C.XXXXXX)
e2e_es=$(mktemp -d /tmp/e2e-month-es_AR.XXXXXX)
in_locale C bash scripts/e2e-month.sh "$e2e_c"
in_locale es_AR.UTF-8 ctest --test-dir build --output-on-failure -j"$jobs"
in_locale es_AR.UTF-8 bash scripts/e2e-month.sh "$e2e_es"
python3 - "$e2e_c" "$e2e_es" <<'PY'
import glob, os, sys
base = "instalacion/Rudizoravudezoreru/Prestadores"
def tables(root):
    found = glob.glob(f"{root}/{base}/Enviados/*.DBF") + glob.glob(f"{root}/{base}/Datos/FAC*.[dD][bB][fF]")
    return {os.path.relpath(p, root): p for p in found}
c, es = tables(sys.argv[1]), tables(sys.argv[2])
if not c or sorted(c) != sorted(es):
    sys.exit(f"locale check: tables differ: {sorted(c)} under C, {sorted(es)} under es_AR")
for name in sorted(c):
    a, b = bytearray(open(c[name], "rb").read()), bytearray(open(es[name], "rb").read())
    a[1:4] = b[1:4] = b"\0\0\0"  # date of last change
    if a != b:
        at = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))
        sys.exit(f"locale check: {name} differs under es_AR.UTF-8 from byte {at}")
    print(f"locale check: {name}: the same {len(a)} bytes under C and es_AR.UTF-8")
PY

# The Debian package, installed and started as an ordinary user from $HOME.
bash scripts/package-check.sh

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPRESTADORES_SANITIZE=ON \
  -DPRESTADORES_BENCH=OFF
ninja -C build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"
