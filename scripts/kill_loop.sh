#!/usr/bin/env bash
# Kills dbftool with SIGKILL at random moments while it changes a table with
# two tags (ID = STR(ID,8) and NAME), and checks what every kill left behind:
#   append: shared appends that print "committed N" every 1 or 100 records;
#           every acknowledged record must be in the table;
#   append-exclusive: the same with the table opened exclusively;
#   pack:   a pack of a table with a third of its records deleted; the live
#           records must be exactly the ones there were, in either state.
# After each kill the table must open, and `check` must find the index clean
# or refuse it as one to rebuild (it is then rebuilt and the loop goes on).
# Not part of the test suite: it takes minutes.
#
# usage: scripts/kill_loop.sh [append|append-exclusive|pack] [KILLS] [RECORDS]
#   defaults: append 60 (2000 records a run); pack 20 300000
# DBFTOOL names the binary (default build/bin/dbftool).
set -euo pipefail

mode=${1:-append}
kills=${2:-}
records=${3:-}
root=$(cd "$(dirname "$0")/.." && pwd)
tool=${DBFTOOL:-$root/build/bin/dbftool}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

settled=0 opened=0 open_failed=0 clean=0 refused=0 wrong=0 acknowledged=0 lost=0 old_state=0 new_state=0

make_table() {
  "$tool" create T ID:N:8 NAME:C:10 --force >/dev/null
  rm -f T.cdx
  "$tool" index T ID 'STR(ID,8)' >/dev/null
  "$tool" index T NAME NAME >/dev/null
}

rebuild_index() {
  rm -f T.cdx
  "$tool" index T ID 'STR(ID,8)' >/dev/null
  "$tool" index T NAME NAME >/dev/null
}

# What a kill left: the table opens (without its index when the index is
# refused; a pack cut short is refused by a read-only open and settled by the
# first open for writing, here an append of no records), and the index is
# clean or refused.
look() {
  if ! "$tool" info T >/dev/null 2>info.err && grep -q "next open for writing settles it" info.err; then
    settled=$((settled + 1))
    echo "ID,NAME" | "$tool" append T - >/dev/null 2>info.err || true
  fi
  if "$tool" info T >/dev/null 2>info.err; then
    opened=$((opened + 1))
  else
    mv T.cdx T.cdx.aside
    if grep -qi rebuild info.err && "$tool" info T >/dev/null 2>info.err; then
      opened=$((opened + 1))
    else
      open_failed=$((open_failed + 1))
      echo "kill $1: the table does not open: $(cat info.err)" >&2
    fi
    mv T.cdx.aside T.cdx
  fi
  if "$tool" check T >check.out 2>check.err; then
    clean=$((clean + 1))
  elif grep -qi rebuild check.err check.out; then
    refused=$((refused + 1))
    rebuild_index
  else
    wrong=$((wrong + 1))
    echo "kill $1: check found problems:" >&2
    head -5 check.out check.err >&2
    rebuild_index
  fi
}

random_ms() { echo $((RANDOM % $1)); }

share=(--shared)
case $mode in
  append | append-exclusive)
    [ "$mode" = append-exclusive ] && share=()
    kills=${kills:-60}
    records=${records:-2000}
    make_table
    for ((i = 1; i <= kills; i++)); do
      base=$((i * 1000000))
      every=$((i % 2 == 1 ? 1 : 100))
      awk -v b="$base" -v n="$records" \
        'BEGIN { print "ID,NAME"; for (k = 1; k <= n; k++) print b + k ",A" k }' >rows.csv
      "$tool" append T rows.csv "${share[@]}" --commit-every "$every" >append.out 2>append.err &
      pid=$!
      sleep "0.$(printf '%03d' "$(random_ms 400)")"
      kill -9 "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      acked=$(grep -o '[0-9]*' append.out | tail -1 || true)
      acked=${acked:-0}
      acknowledged=$((acknowledged + acked))
      look "$i"
      found=$("$tool" dump T | awk -F, -v lo=$((base + 1)) -v hi=$((base + acked)) \
        '$3 >= lo && $3 <= hi { print $3 }' | sort -u | wc -l)
      lost=$((lost + acked - found))
    done
    ;;
  pack)
    kills=${kills:-20}
    records=${records:-300000}
    make_table
    awk -v n="$records" 'BEGIN { print "ID,NAME"; for (k = 1; k <= n; k++) print k ",N" k }' \
      >rows.csv
    "$tool" append T rows.csv >/dev/null
    # Every third record marked deleted, as a delete through the layer does.
    python3 - "$records" <<'EOF'
import struct, sys
n = int(sys.argv[1])
with open("T.dbf", "r+b") as f:
    head = f.read(12)
    hl, rl = struct.unpack("<HH", head[8:12])
    for k in range(3, n + 1, 3):
        f.seek(hl + (k - 1) * rl)
        f.write(b"*")
EOF
    "$tool" dump T | cut -d, -f3 | tail -n +2 >live.expected
    cp T.dbf T.dbf.orig
    cp T.cdx T.cdx.orig
    start=$(date +%s%N)
    "$tool" pack T
    took_ms=$((($(date +%s%N) - start) / 1000000 + 1))
    echo "one pack of $records records takes ${took_ms} ms"
    for ((i = 1; i <= kills; i++)); do
      cp T.dbf.orig T.dbf
      cp T.cdx.orig T.cdx
      rm -f T.dbf.new T.cdx.new
      "$tool" pack T >/dev/null 2>&1 &
      pid=$!
      ms=$(random_ms "$took_ms")
      sleep "$((ms / 1000)).$(printf '%03d' $((ms % 1000)))"
      kill -9 "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      look "$i"
      count=$("$tool" info T | awk '/^records:/ { print $2 }')
      if [ "$count" = "$records" ]; then
        old_state=$((old_state + 1))
      else
        new_state=$((new_state + 1))
      fi
      "$tool" dump T | cut -d, -f3 | tail -n +2 >live.now
      if ! cmp -s live.expected live.now; then
        lost=$((lost + 1))
        echo "kill $i: the live records differ" >&2
      fi
    done
    ;;
  *)
    echo "usage: $0 [append|pack] [KILLS] [RECORDS]" >&2
    exit 2
    ;;
esac

echo "mode: $mode"
echo "kills: $kills"
echo "tables that open: $opened of $kills"
echo "indexes clean: $clean, refused (rebuilt): $refused, wrong without refusal: $wrong"
if [ "$mode" != pack ]; then
  echo "acknowledged records: $acknowledged, lost: $lost"
else
  echo "old table left: $old_state, packed table left: $new_state, runs with live records changed: $lost"
  echo "packs cut short, settled by the next open for writing: $settled"
fi
[ "$open_failed" -eq 0 ] && [ "$wrong" -eq 0 ] && [ "$lost" -eq 0 ]
