#!/usr/bin/env bash
# Kills `prestadores --restaurar` with SIGKILL at random moments and checks
# what every kill left: after the next run of the program (here a
# `--copia`, which first finishes or undoes a restore that was cut), `Datos`
# and `Enviados` must be exactly the old ones or exactly the copy's, never a
# mix.  Not part of the test suite: it takes a minute or two.
#
# usage: scripts/kill_restore.sh [KILLS]    (default 40)
# PRESTADORES names the binary (default build/bin/prestadores).
set -euo pipefail

kills=${1:-40}
root=$(cd "$(dirname "$0")/.." && pwd)
program=${PRESTADORES:-$root/build/bin/prestadores}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY

inst="$work/inst/Rudizoravudezoreru/Prestadores"
"$program" --setup-demo "$work/inst" >/dev/null 2>&1

# The copy's data: the demo with a large month, so that a restore takes long
# enough to be cut anywhere.
head -c 4000000 /dev/urandom >"$inst/Datos/FACGRANDE.DBF"
"$program" --instalacion "$inst" --copia "$work/nueva.tar.gz" >/dev/null
cp -a "$inst" "$work/nuevo"
# The old data: without that month, with a changed one and a file sent.
rm "$inst/Datos/FACGRANDE.DBF"
printf 'cambio' >>"$inst/Datos/Personal.dbf"
printf 'enviado' >"$inst/Enviados/ENVIO.DBF"
rm -rf "$work/viejo"
cp -a "$inst" "$work/viejo"

same() { diff -r "$1/Datos" "$2/Datos" >/dev/null && diff -r "$1/Enviados" "$2/Enviados" >/dev/null; }

start=$(date +%s%N)
"$program" --instalacion "$inst" --restaurar "$work/nueva.tar.gz" >/dev/null
span=$((($(date +%s%N) - start) / 1000))
same "$inst" "$work/nuevo" || { echo "an uncut restore did not give the copy's data"; exit 1; }

old=0 new=0 wrong=0
for ((i = 1; i <= kills; i++)); do
  rm -rf "$work/inst/Rudizoravudezoreru/Prestadores"
  cp -a "$work/viejo" "$inst"
  "$program" --instalacion "$inst" --restaurar "$work/nueva.tar.gz" >/dev/null 2>&1 &
  pid=$!
  sleep "$(awk -v s="$span" -v r="$RANDOM" 'BEGIN { printf "%.6f", s * r / 32768 / 1e6 }')"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  "$program" --instalacion "$inst" --copia "$work/despues.tar.gz" >/dev/null
  if same "$inst" "$work/viejo"; then
    old=$((old + 1))
  elif same "$inst" "$work/nuevo"; then
    new=$((new + 1))
  else
    wrong=$((wrong + 1))
    echo "kill $i: neither the old data nor the copy's"
  fi
  ls -a "$inst" | grep -q '^\.restaura' && { echo "kill $i: a restore's folder was left"; wrong=$((wrong + 1)); }
done
echo "restore of ${span} us, $kills kills: old data $old, copy's data $new, mixed $wrong"
[ "$wrong" -eq 0 ]
