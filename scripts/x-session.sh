# scripts/x-session.sh: sourced by the scripts that drive the program in a
# virtual X session (e2e-month.sh, manual.sh, package-check.sh).
#
#   start_x_session DIR WIDTHxHEIGHT [--wm]
#
# Starts Xvfb on a free display, its log in DIR/xvfb.log, exports DISPLAY
# and sets xvfb_pid.  With --wm it also starts openbox (DIR/openbox.log),
# waits until it answers and sets wm_pid.  The caller's trap ends both.
# Returns 1 when Xvfb does not start.
start_x_session() {
  local dir=$1 size=$2 i
  Xvfb -displayfd 5 -screen 0 "${size}x24" -nolisten tcp 5>"$dir/display" 2>"$dir/xvfb.log" &
  xvfb_pid=$!
  for ((i = 0; i < 100; i++)); do
    [ -s "$dir/display" ] && break
    sleep 0.1
  done
  [ -s "$dir/display" ] || return 1
  DISPLAY=:$(head -1 "$dir/display")
  export DISPLAY
  [ "${3:-}" = --wm ] || return 0
  # A window manager gives the focus back to a window when the dialog above
  # it closes; without one the keys after the first dialog go nowhere.
  openbox --sm-disable >"$dir/openbox.log" 2>&1 &
  wm_pid=$!
  for ((i = 0; i < 100; i++)); do
    xdotool get_desktop >/dev/null 2>&1 && break
    sleep 0.1
  done
}
