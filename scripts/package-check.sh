#!/usr/bin/env bash
# scripts/package-check.sh [OUTDIR]: the Debian package as a user meets it.
#
# Builds the package (scripts/package.sh), runs lintian (no errors allowed)
# and appstreamcli on it, checks that apt could install it, unpacks it into
# a throwaway root and starts the unpacked program as an ordinary user
# (created when missing) from that user's home, under its own Xvfb with its
# own XDG_RUNTIME_DIR and XDG_DATA_HOME, the way a desktop menu starts it.
# It checks: the main window opens and no error window does; the data home
# is created with Datos and Enviados, private to the user; nothing else is
# created; --version and --help touch nothing; an unusable data home gives
# one stop box and no error report; dbftool --help runs; and, where weston
# can run headless, the program starts natively in a Wayland session that has
# no X server at all.  Screenshots go to
# OUTDIR (a new folder under /tmp when not given), printed first.  Exits
# non-zero with a message at the first failed check.  Must run as root (to
# make the user) or as the ordinary user itself.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

out=${1:-$(mktemp -d /tmp/package-check.XXXXXX)}
mkdir -p "$out"
out=$(cd "$out" && pwd)
echo "package-check: screenshots and logs in $out"

fail() {
  echo "package-check: FAILED: $*" >&2
  exit 1
}
step() { echo "package-check: $*"; }

xvfb_pid=""
weston_pid=""
app_pid=""
tmp=""
cleanup() {
  [ -n "$app_pid" ] && kill_tree "$app_pid"
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null || true
  [ -n "$tmp" ] && rm -rf "$tmp"
}
trap cleanup EXIT

step "building the package"
deb=$(bash scripts/package.sh | tail -1)
[ -f "$deb" ] || fail "no package from scripts/package.sh"
xgrab=$repo/build-package/bin/xgrab
step "package $deb"
dpkg-deb -I "$deb" >"$out/control.txt"
grep -E '^ (Depends|Package|Version):' "$out/control.txt"

step "lintian"
lintian --fail-on error --display-info "$deb" | tee "$out/lintian.txt" ||
  fail "lintian reports errors (see $out/lintian.txt)"

tmp=$(mktemp -d /tmp/package-root.XXXXXX)
# The script's own Qt tools (xgrab) get a runtime folder of their own too.
mkdir -m 700 "$tmp/run-tools"
export XDG_RUNTIME_DIR="$tmp/run-tools"
chmod 755 "$tmp"
inst=$tmp/inst
dpkg -x "$deb" "$inst"
for f in usr/bin/prestadores usr/bin/dbftool usr/share/applications/prestadores.desktop \
  usr/share/icons/hicolor/scalable/apps/prestadores.svg \
  usr/share/icons/hicolor/48x48/apps/prestadores.png \
  usr/share/metainfo/ar.prestadores.Prestadores.metainfo.xml \
  "usr/share/prestadores/manual de uso.pdf" usr/share/man/man1/prestadores.1.gz \
  usr/share/man/man1/dbftool.1.gz usr/share/doc/prestadores/copyright; do
  [ -e "$inst/$f" ] || fail "the package lacks /$f"
done
step "appstreamcli validate"
appstreamcli validate --no-net "$inst/usr/share/metainfo/ar.prestadores.Prestadores.metainfo.xml" \
  >"$out/appstream.txt" 2>&1 || { cat "$out/appstream.txt"; fail "appstreamcli validate"; }
desktop-file-validate "$inst/usr/share/applications/prestadores.desktop" ||
  fail "desktop-file-validate"
step "apt could install it"
apt-get install -s -qq "$deb" >"$out/apt.txt" 2>&1 || { cat "$out/apt.txt"; fail "apt-get install -s"; }

# --- the user ----------------------------------------------------------------

if [ "$(id -u)" -eq 0 ]; then
  user=prestadores-check
  id "$user" >/dev/null 2>&1 || useradd -M -d /nonexistent -s /usr/sbin/nologin "$user"
  as_user() { runuser -u "$user" -- "$@"; }
else
  user=$(id -un)
  as_user() { "$@"; }
fi
# Home is two levels below `top`: a program that climbs two folders from
# its current folder lands in `top`, which is watched too.
top=$tmp/top
home=$top/casa/$user
mkdir -p "$home" "$tmp/run" "$tmp/datos" "$tmp/cache" "$tmp/config"
chown -R "$user" "$top" "$tmp/run" "$tmp/datos" "$tmp/cache" "$tmp/config"
chmod 700 "$tmp/run"
data_home=$tmp/datos
work=$data_home/prestadores/Rudizoravudezoreru/Prestadores

listing() { (cd "$tmp" && find top datos | sort); }

# Runs the unpacked COMMAND as the user from the home folder, in the
# environment a desktop session gives it, with XDG_DATA_HOME=$1.
user_run() {
  local data=$1
  shift
  (cd "$home" && as_user env -i HOME="$home" PATH=/usr/bin:/bin USER="$user" \
    LANG=es_AR.UTF-8 DISPLAY="${DISPLAY:-}" XDG_RUNTIME_DIR="$tmp/run" XDG_DATA_HOME="$data" \
    XDG_CACHE_HOME="$tmp/cache" XDG_CONFIG_HOME="$tmp/config" "$@")
}

step "--version, --help and a wrong option touch nothing"
before=$(listing)
v=$(user_run "$data_home" "$inst/usr/bin/prestadores" --version) || fail "--version"
echo "  $v"
user_run "$data_home" "$inst/usr/bin/prestadores" --help >/dev/null || fail "--help"
status=0
user_run "$data_home" "$inst/usr/bin/prestadores" --no-such-option >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "an unknown option ends with $status, not 2"
[ "$(listing)" = "$before" ] || fail "--version/--help/an unknown option created files"
user_run "$data_home" "$inst/usr/bin/dbftool" --help >/dev/null || fail "dbftool --help"

step "X server"
source scripts/x-session.sh
start_x_session "$out" 1280x800 || fail "Xvfb did not start (see $out/xvfb.log)"

# Starts the program as the user with XDG_DATA_HOME=$1, its output in
# OUTDIR/$2.log; its pid in app_pid.
start_app() {
  user_run "$1" "$inst/usr/bin/prestadores" >"$out/$2.log" 2>&1 &
  app_pid=$!
}

# Waits up to 15 s for a visible window named exactly $1.
wait_window() {
  for ((i = 0; i < 150; i++)); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
# Ends the started program: the process, its children and theirs, by id.
kill_tree() {
  local child
  for child in $(pgrep -P "$1" || true); do kill_tree "$child"; done
  kill "$1" 2>/dev/null || true
}
stop_app() {
  kill_tree "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

step "first start from the menu"
before=$(listing)
start_app "$data_home" first-start
wait_window "Prestadores - Varenta  Trabajando Con El Prestador  .*" ||
  { "$xgrab" "$out/01-no-window.png" || true; fail "no main window (see $out/first-start.log)"; }
sleep 3 # the logo's two seconds, and any late box
"$xgrab" "$out/01-main-window.png"
if xdotool search --onlyvisible --name '^(Error|Atención !!)$' >/dev/null 2>&1; then
  fail "an error window or stop box is open (see $out/01-main-window.png)"
fi
stop_app
for d in "$work/Datos" "$work/Enviados"; do
  [ -d "$d" ] || fail "$d was not created"
done
for d in "$data_home/prestadores" "$work" "$work/Datos" "$work/Enviados"; do
  [ "$(stat -c %a "$d")" = 700 ] || fail "$d has mode $(stat -c %a "$d"), not 700"
done
for f in "$work"/Datos/*; do
  [ "$(stat -c %a "$f")" = 600 ] || fail "$f has mode $(stat -c %a "$f"), not 600"
done
[ "$(stat -c %U "$work/Datos/Personal.dbf")" = "$user" ] || fail "Personal.dbf not the user's"
made=$(comm -13 <(echo "$before") <(listing) | grep -v '^datos/prestadores' || true)
[ -z "$made" ] || fail "created outside the data home: $made"
[ ! -e /Rudizoravudezoreru ] || fail "/Rudizoravudezoreru exists"

step "an unusable data home"
blocked=$tmp/bloqueada
mkdir -p "$blocked"
echo x >"$blocked/prestadores" # a file where the data home's folder goes
chmod 755 "$blocked"
start_app "$blocked" blocked
wait_window "Atención !!" || { "$xgrab" "$out/02-no-box.png" || true; fail "no stop box"; }
"$xgrab" "$out/02-stop-box.png"
if xdotool search --onlyvisible --name '^Error$' >/dev/null 2>&1; then
  fail "an error window is open"
fi
xdotool search --onlyvisible --name "Prestadores - Varenta" >/dev/null 2>&1 &&
  fail "the main window opened over an unusable data home"
stop_app
[ -z "$(find "$tmp" -name Error.log)" ] || fail "an Error.log was written"

step "a Wayland session without X"
# A headless compositor of its own, in a runtime folder of its own; the
# program is given no DISPLAY, so only the Wayland platform can carry it.
wl_run=$tmp/wlrun
mkdir -p "$wl_run" "$tmp/datos-wl"
chown "$user" "$wl_run" "$tmp/datos-wl"
chmod 700 "$wl_run"
wl_env=(env -i HOME="$home" PATH=/usr/bin:/bin USER="$user" LANG=es_AR.UTF-8
  XDG_RUNTIME_DIR="$wl_run" XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-1
  XDG_CACHE_HOME="$tmp/cache" XDG_CONFIG_HOME="$tmp/config")
if ! command -v weston >/dev/null; then
  step "weston is not installed: the Wayland start is not checked"
else
  (cd "$home" && as_user "${wl_env[@]}" weston --backend=headless-backend.so --use-pixman \
    --socket=wayland-1 --idle-time=0 --width=1280 --height=800 --debug) >"$out/weston.log" 2>&1 &
  weston_pid=$!
  for ((i = 0; i < 100; i++)); do
    [ -S "$wl_run/wayland-1" ] && break
    sleep 0.1
  done
  if [ ! -S "$wl_run/wayland-1" ]; then
    step "weston could not start headless here (see $out/weston.log): the Wayland start is not checked"
  else
    (cd "$home" && as_user "${wl_env[@]}" XDG_DATA_HOME="$tmp/datos-wl" \
      "$inst/usr/bin/prestadores") >"$out/wayland.log" 2>&1 &
    app_pid=$!
    sleep 8
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended under Wayland (see $out/wayland.log)"
    if command -v weston-screenshooter >/dev/null; then
      (cd "$wl_run" && as_user "${wl_env[@]}" weston-screenshooter) >/dev/null 2>&1 &&
        mv "$(ls -t "$wl_run"/wayland-screenshot-*.png 2>/dev/null | head -1)" "$out/03-wayland.png" 2>/dev/null || true
    fi
    stop_app
    ! grep -qi "platform plugin" "$out/wayland.log" || fail "Qt found no platform plugin (see $out/wayland.log)"
    [ -d "$tmp/datos-wl/prestadores/Rudizoravudezoreru/Prestadores/Datos" ] ||
      fail "no data home was created under Wayland"
  fi
  kill "$weston_pid" 2>/dev/null || true
  wait "$weston_pid" 2>/dev/null || true
  weston_pid=""
fi

step "ok"
