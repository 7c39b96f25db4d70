#!/usr/bin/env bash
# scripts/manual.sh: makes the user's manual again from the program's own
# screens.
#
# Starts its own virtual X server (Xvfb) with the openbox window manager,
# and there
#  - runs build/bin/dialog_shots, which opens every screen of a fresh demo
#    installation and saves a picture of each;
#  - starts build/bin/prestadores on another fresh demo installation and,
#    through xdotool keys, opens the "Copias" and the "Carga Practicas"
#    menus of the main window, which build/bin/xgrab saves;
# and copies the pictures that docs/manual/manual.md names into
# docs/manual/img.  Then lays the text out as docs/manual/manual-de-uso.pdf
# (scripts/manual_pdf.py), which the build installs as "manual de uso.pdf".
# Each program gets its own XDG_RUNTIME_DIR.  Needs a build (build/bin) and
# the packages of scripts/setup.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bin=$root/build/bin
manual=$root/docs/manual

for tool in Xvfb openbox xdotool /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "manual: $tool missing (bash scripts/setup.sh)" >&2; exit 1; }
done
for b in prestadores dialog_shots xgrab; do
  [ -x "$bin/$b" ] || { echo "manual: $bin/$b missing (build first)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/manual.XXXXXX)
echo "manual: working in $work"
xvfb_pid=""
wm_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
fail() {
  echo "manual: FAILED: $*" >&2
  exit 1
}

source scripts/x-session.sh
start_x_session "$work" 1024x640 --wm || fail "Xvfb did not start (see $work/xvfb.log)"

# The dialogs, each saved by the program itself.
mkdir -p -m 700 "$work/run-shots"
XDG_RUNTIME_DIR=$work/run-shots "$bin/dialog_shots" "$work/shots" >"$work/dialog_shots.log" 2>&1 ||
  fail "dialog_shots (see $work/dialog_shots.log)"

# The main window with a menu open, from the running program.
mkdir -p -m 700 "$work/run-demo" "$work/run-app" "$work/home"
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/run-demo "$bin/prestadores" --setup-demo "$work/demo" \
  >/dev/null 2>&1 || fail "prestadores --setup-demo"
(cd "$work/demo/Rudizoravudezoreru/Prestadores" &&
  HOME=$work/home XDG_RUNTIME_DIR=$work/run-app exec "$bin/prestadores" >"$work/prestadores.log" 2>&1) &
app_pid=$!
timeout 30 xdotool search --sync --onlyvisible --name 'Trabajando Con El Prestador' >/dev/null ||
  fail "the main window did not open"
sleep 2.5 # the logo goes after 2 seconds
xdotool key --delay 200 alt+o
sleep 1
XDG_RUNTIME_DIR=$work/run-app "$bin/xgrab" "$work/shots/copias.png" || fail "xgrab"
xdotool key --delay 200 Escape
sleep 0.5
xdotool key --delay 200 alt+c
sleep 1
XDG_RUNTIME_DIR=$work/run-app "$bin/xgrab" "$work/shots/principal.png" || fail "xgrab"
# A check's message over the entry form: the demo month's voucher list, a new
# line, and a diagnosis that is not in the catalogue.
xdotool key --delay 200 Return
timeout 30 xdotool search --sync --onlyvisible --name 'Mantenimiento De Facturaciones' >/dev/null ||
  fail "no register"
sleep 1
xdotool key --delay 300 alt+m
timeout 30 xdotool search --sync --onlyvisible --name 'Mantenimiento De Facturaci[^o]' >/dev/null ||
  fail "no voucher list"
sleep 1
xdotool key --delay 300 alt+a
timeout 30 xdotool search --sync --onlyvisible --name 'Carga de Bonos' >/dev/null || fail "no entry form"
sleep 1
xdotool type --delay 60 -- 12 # a full field moves on by itself
xdotool type --delay 60 -- 4711
xdotool key --delay 100 Tab Tab Tab Tab Tab Tab Tab Tab
xdotool type --delay 60 -- Z999 # a diagnosis the catalogue lacks
timeout 30 xdotool search --sync --onlyvisible --name 'Atenci' >/dev/null || fail "no check message"
sleep 1
XDG_RUNTIME_DIR=$work/run-app "$bin/xgrab" "$work/shots/control.png" || fail "xgrab"
kill "$app_pid" 2>/dev/null || true
app_pid=""

# Only the pictures the text names are kept.
rm -f "$manual"/img/*.png
mkdir -p "$manual/img"
for name in $(grep -o '](img/[^)]*)' "$manual/manual.md" | sed 's/](img\/\(.*\))/\1/' | sort -u); do
  [ -f "$work/shots/$name" ] || fail "no picture $name from the screens"
  cp "$work/shots/$name" "$manual/img/$name"
done

/usr/bin/python3 scripts/manual_pdf.py "$manual/manual.md" "$manual/manual-de-uso.pdf"
echo "manual: $manual/manual-de-uso.pdf ($(pdfinfo "$manual/manual-de-uso.pdf" | sed -n 's/^Pages: *//p') pages)"
rm -rf "$work"
