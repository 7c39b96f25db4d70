#!/usr/bin/env bash
# A private print system for the tests: a print server with its own
# configuration, spool, logs and socket under DIR, so the machine's own print
# set-up is neither used nor touched.
#
#   bash scripts/print-system.sh start DIR   starts it and prints the line
#                                            CUPS_SERVER=DIR/cups.sock
#   bash scripts/print-system.sh stop DIR    stops it (DIR is left in place)
#
# Queues (each job is kept, as the program sent it, in
# DIR/salida/QUEUE-JOB.pdf):
#   prestadores-pdf       the default queue, A4
#   prestadores-carta     Letter paper by default
#   prestadores-detenida  stopped, reason "Sin papel"
#   prestadores-rechaza   accepts no jobs, reason "Cola cerrada por mantenimiento"
#   prestadores-muerta    its device fails, so the server stops the queue
set -euo pipefail

usage() {
  echo "usage: $0 start|stop DIR" >&2
  exit 2
}
[ $# -eq 2 ] || usage
action=$1
dir=$(mkdir -p "$2" && cd "$2" && pwd)
socket="$dir/cups.sock"
pidfile="$dir/cupsd.pid"

cupsd_bin=$(command -v cupsd || echo /usr/sbin/cupsd)

stop() {
  [ -f "$pidfile" ] || return 0
  local pid
  pid=$(cat "$pidfile")
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$pidfile"
}

# Runs a client command against the private server, giving up after 20 s.
client() { CUPS_SERVER="$socket" timeout 20 "$@"; }

start() {
  [ -x "$cupsd_bin" ] || {
    echo "print-system: cupsd is not installed (scripts/setup.sh installs it)" >&2
    exit 1
  }
  stop
  mkdir -p "$dir"/{etc/ppd,spool/tmp,cache,state,log,salida,bin/backend}
  # Jobs are written by the server's own user, whoever that is.
  chmod 1777 "$dir/salida" "$dir/spool/tmp"
  chmod 755 "$dir"
  local user group
  if [ "$(id -u)" -eq 0 ]; then
    user=lp
    group=lp
  else
    user=$(id -un)
    group=$(id -gn)
  fi
  # The server's programs are the system's, plus a device that keeps jobs.
  local d
  for d in /usr/lib/cups/*; do
    [ "$(basename "$d")" = backend ] || ln -sfn "$d" "$dir/bin/$(basename "$d")"
  done
  cat >"$dir/bin/backend/capturar" <<'END'
#!/bin/sh
# capturar:/FOLDER keeps each job in FOLDER/QUEUE-JOB.pdf; capturar:/ fails.
if [ $# -eq 0 ]; then
  echo 'direct capturar "Unknown" "Captura de trabajos"'
  exit 0
fi
folder=${DEVICE_URI#capturar:}
if [ "$folder" = / ]; then
  echo "ERROR: El dispositivo no responde" >&2
  exit 1
fi
out="$folder/$PRINTER-$1.pdf"
umask 022
if [ -n "$6" ]; then cp "$6" "$out.tmp"; else cat >"$out.tmp"; fi && mv "$out.tmp" "$out"
END
  chmod 755 "$dir/bin" "$dir/bin/backend" "$dir/bin/backend/capturar"
  cat >"$dir/etc/cups-files.conf" <<EOF
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
ServerBin $dir/bin
DataDir /usr/share/cups
FileDevice Yes
User $user
Group $group
SystemGroup root
EOF
  cat >"$dir/etc/cupsd.conf" <<EOF
Listen $socket
Browsing No
WebInterface No
LogLevel info
DefaultAuthType None
PreserveJobFiles No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
  : >"$dir/etc/printers.conf"
  "$cupsd_bin" -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" \
    >"$dir/log/cupsd.out" 2>&1 &
  echo $! >"$pidfile"
  local ready=no
  for _ in $(seq 1 100); do
    if [ -S "$socket" ] && client lpstat -r >/dev/null 2>&1; then
      ready=yes
      break
    fi
    kill -0 "$(cat "$pidfile")" 2>/dev/null || break
    sleep 0.1
  done
  if [ $ready != yes ]; then
    echo "print-system: the server did not start; its log:" >&2
    cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
    stop
    exit 1
  fi
  # Raw queues: each job is kept as the program sent it.
  queue() {
    local name=$1 media=$2 info=$3 location=$4 device=${5:-capturar:$dir/salida}
    client lpadmin -p "$name" -v "$device" -D "$info" -L "$location" \
      -o "media-default=$media" -o printer-error-policy=stop-printer -E 2>&1 |
      grep -v -i 'deprecated\|raw' >&2 || true
  }
  queue prestadores-pdf iso_a4_210x297mm "Impresora PDF de prueba" "Consultorio"
  queue prestadores-carta na_letter_8.5x11in "Impresora Carta" "Recepción"
  queue prestadores-detenida iso_a4_210x297mm "Impresora detenida" "Pasillo"
  queue prestadores-rechaza iso_a4_210x297mm "Impresora en mantenimiento" "Depósito"
  queue prestadores-muerta iso_a4_210x297mm "Impresora sin conexión" "Archivo" capturar:/
  client lpadmin -d prestadores-pdf
  client cupsdisable -r "Sin papel" prestadores-detenida
  client cupsreject -r "Cola cerrada por mantenimiento" prestadores-rechaza
  for q in prestadores-pdf prestadores-carta prestadores-detenida prestadores-rechaza \
    prestadores-muerta; do
    client lpstat -p "$q" >/dev/null 2>&1 || {
      echo "print-system: queue $q was not created; the server's log:" >&2
      cat "$dir/log/error_log" >&2 2>/dev/null || true
      stop
      exit 1
    }
  done
  echo "CUPS_SERVER=$socket"
}

case $action in
  start) start ;;
  stop) stop ;;
  *) usage ;;
esac
