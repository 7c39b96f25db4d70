#!/usr/bin/env bash
# Checks shared tables on a real network file system.  Exports a temporary
# folder of this machine over NFS (version 3: no delegations, locks through
# the lock manager) and mounts it back twice on loopback, each mount with a
# cache of its own (nosharecache), as two machines would have.  Then, at the
# same time:
#   - one appender through each mount (dbftool append --shared
#     --commit-every N), each with its own range of IDs;
#   - one reader through each mount that, over and over, takes the other
#     appender's last acknowledged record ("committed COUNT") and seeks it:
#     the seek must find it, or the read was stale.
# At the end every acknowledged record of both appenders must be in the
# table, each once, and `check` must find the table and its index clean.
#
# Where the machine cannot serve or mount NFS (containers usually cannot),
# it says so and exits 0 with "nfs-check: this machine cannot mount ...:
# skipped".  Needs root (or sudo without a password) for exportfs and mount.
# It installs nothing unless asked with --install (apt-get install
# nfs-kernel-server nfs-common).  Not part of the test suite.
#
# usage: scripts/nfs-check.sh [--install | --local] [RECORDS] [COMMIT_EVERY]
#   defaults: 2000 records per appender, a commit every 10
#   --local runs the same processes on a local folder instead (both "mounts"
#   are that folder): a trial of the check itself where NFS is missing.
# DBFTOOL names the binary (default build/bin/dbftool).
set -euo pipefail

install=0
local_only=0
case ${1:-} in
  --install) install=1; shift ;;
  --local) local_only=1; shift ;;
esac
records=${1:-2000}
every=${2:-10}
root=$(cd "$(dirname "$0")/.." && pwd)
tool=${DBFTOOL:-$root/build/bin/dbftool}

skip() {
  echo "nfs-check: this machine cannot mount $1: skipped"
  exit 0
}

[[ -x $tool ]] || { echo "nfs-check: no dbftool at $tool (build it first)" >&2; exit 2; }

as_root=()
if [[ $local_only == 0 && $(id -u) != 0 ]]; then
  sudo -n true 2>/dev/null || skip "NFS (needs root, or sudo without a password)"
  as_root=(sudo -n)
fi
run() { "${as_root[@]}" "$@"; }

if [[ $install == 1 ]] && ! command -v exportfs >/dev/null; then
  run apt-get install -y nfs-kernel-server nfs-common
fi
if [[ $local_only == 0 ]]; then
  for cmd in exportfs rpc.nfsd rpc.mountd mount.nfs rpcbind; do
    command -v "$cmd" >/dev/null || skip "NFS (no $cmd; --install brings nfs-kernel-server)"
  done
fi

work=$(mktemp -d)
export_dir=$work/export
m1=$work/m1
m2=$work/m2
mkdir -p "$export_dir" "$m1" "$m2"
chmod 0777 "$export_dir"
started=()   # what this script started, to stop again
exported=0
mounted=()

cleanup() {
  set +e
  for m in "${mounted[@]}"; do
    run umount -f "$m" 2>/dev/null
    # Never remove files through a mount that is still there.
    mountpoint -q "$m" && { echo "nfs-check: $m is still mounted; $work is left" >&2; return; }
  done
  [[ $exported == 1 ]] && run exportfs -u "127.0.0.1:$export_dir" 2>/dev/null
  for what in "${started[@]}"; do
    case $what in
      nfsd) run rpc.nfsd 0 2>/dev/null ;;
      *) run kill "$what" 2>/dev/null ;;
    esac
  done
  rm -rf "$work"
}
trap cleanup EXIT

serve_and_mount() {
  # The server: rpcbind, nfsd and mountd, each only when not running already.
  if ! rpcinfo -p 127.0.0.1 >/dev/null 2>&1; then
    run rpcbind -w 2>/dev/null || skip "NFS (rpcbind does not start)"
    started+=("$(pgrep -n -x rpcbind || true)")
  fi
  if ! rpcinfo -p 127.0.0.1 2>/dev/null | grep -qw nfs; then
    run rpc.nfsd 4 2>/dev/null || skip "NFS (the kernel's NFS server cannot start here)"
    started+=(nfsd)
    rpcinfo -p 127.0.0.1 2>/dev/null | grep -qw nfs || skip "NFS (no NFS server registered)"
  fi
  if ! rpcinfo -p 127.0.0.1 2>/dev/null | grep -qw mountd; then
    run rpc.mountd 2>/dev/null || skip "NFS (rpc.mountd does not start)"
    started+=("$(pgrep -n -x rpc.mountd || true)")
  fi
  run exportfs -o rw,sync,no_root_squash,no_subtree_check,insecure "127.0.0.1:$export_dir" 2>/dev/null ||
    skip "NFS (exportfs refuses the folder)"
  exported=1
  for m in "$m1" "$m2"; do
    run mount -t nfs -o vers=3,nosharecache,hard "127.0.0.1:$export_dir" "$m" 2>/dev/null ||
      skip "NFS (mount of a loopback export fails)"
    mounted+=("$m")
  done
}
if [[ $local_only == 1 ]]; then
  m1=$export_dir
  m2=$export_dir
else
  serve_and_mount
  echo "nfs-check: $export_dir exported and mounted at $m1 and $m2"
fi

# The table, made through the first mount.
"$tool" create "$m1/T" ID:N:8 NAME:C:10 >/dev/null
"$tool" index "$m1/T" ID 'STR(ID,8)' >/dev/null

# appender MOUNT FIRST_ID LOG: appends RECORDS records from FIRST_ID on.
appender() {
  { echo ID,NAME; seq "$2" $(($2 + records - 1)) | sed 's/.*/&,N&/'; } |
    "$tool" append "$1/T" - --shared --commit-every "$every" >"$3" 2>"$3.err"
}
# reader MOUNT FIRST_ID LOG OUT: while the appender writing LOG runs, seeks
# its last acknowledged record through MOUNT; counts seeks and misses.
reader() {
  local seeks=0 misses=0 count key
  while :; do
    count=$(tail -n 1 "$3" 2>/dev/null | sed -n 's/^committed //p')
    if [[ -n $count && $count -gt 0 ]]; then
      key=$(printf '%8d' $(($2 + count - 1)))
      seeks=$((seeks + 1))
      if ! "$tool" seek "$1/T" ID "$key" 2>/dev/null | grep -q ' found$'; then
        misses=$((misses + 1))
        echo "stale: record $key acknowledged, not found through $1" >&2
      fi
    fi
    [[ -e $3.done ]] && break
  done
  echo "$seeks $misses" >"$4"
}

(appender "$m1" 1 "$work/a.log"; touch "$work/a.log.done") &
pa=$!
(appender "$m2" 500001 "$work/b.log"; touch "$work/b.log.done") &
pb=$!
reader "$m2" 1 "$work/a.log" "$work/ra" &
ra=$!
reader "$m1" 500001 "$work/b.log" "$work/rb" &
rb=$!
status=0
wait "$pa" || status=1
wait "$pb" || status=1
wait "$ra" "$rb"
[[ $status == 0 ]] || { echo "nfs-check: an appender failed:"; cat "$work"/*.err; exit 1; }

# Every acknowledged record there, each once.
ack_a=$(sed -n 's/^committed //p' "$work/a.log" | tail -n 1)
ack_b=$(sed -n 's/^committed //p' "$work/b.log" | tail -n 1)
"$tool" dump "$m1/T" | tail -n +2 | cut -d, -f3 | sort -n >"$work/ids"
expected=$( (seq 1 "$ack_a"; seq 500001 $((500000 + ack_b))) | sort -n)
missing=$(comm -23 <(echo "$expected") "$work/ids" | wc -l)
twice=$(uniq -d "$work/ids" | wc -l)
read -r seeks_a misses_a <"$work/ra"
read -r seeks_b misses_b <"$work/rb"
echo "acknowledged: $ack_a + $ack_b; missing: $missing; twice: $twice"
echo "seeks of acknowledged records through the other mount: $((seeks_a + seeks_b)), stale: $((misses_a + misses_b))"
check=0
"$tool" check "$m2/T" >"$work/check" || check=1
cat "$work/check"
if [[ $missing != 0 || $twice != 0 || $((misses_a + misses_b)) != 0 || $check != 0 ]]; then
  echo "nfs-check: FAILED"
  exit 1
fi
echo "nfs-check: ok"
