# Shared by the scripts that run car on a private X server (sourced, not run).
# The sourcing script sets `name` (for messages) and `root` (the project
# folder) first. Provides: need_tools, need_program, wait_for, start_x,
# start_car, wait_for_window, quit_with_escape; $work (a temporary folder, removed at exit),
# $cpid (the program's process) and $win (its window).

work=$(mktemp -d)
xpid=""
cpid=""
win=""
cleanup() {
  [ -n "$cpid" ] && kill "$cpid" 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# need_tools "PACKAGES" TOOL...: every tool on PATH, or a hint and status 2.
need_tools() {
  local packages=$1
  shift
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "$name: $tool is missing; install it: sudo apt-get install $packages" >&2
      exit 2
    fi
  done
}

# need_program PATH: a built car there, or status 2.
need_program() {
  if [ ! -x "$1" ]; then
    echo "$name: no program at $1; build it first: cmake --build build --target car" >&2
    exit 2
  fi
}

# wait_for SECONDS COMMAND...: until the command succeeds, within bounds.
wait_for() {
  local limit=$1
  shift
  local end=$((SECONDS + limit))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}

# start_x: an Xvfb of our own on a free display, which becomes DISPLAY.
start_x() {
  # The server picks a free display number and writes it to fd 3.
  Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xpid=$!
  wait_for 20 test -s "$work/display" || { echo "$name: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
  unset SDL_VIDEODRIVER
}

# start_car COMMAND...: runs it from the project root, where obj/ is; its
# standard error goes to $work/car.log.
start_car() {
  (cd "$root" && exec "$@") 2>"$work/car.log" &
  cpid=$!
}

# wait_for_window SECONDS: the program's full-size window, focused, in $win.
# SDL replaces its first window when it sets up OpenGL, so a window of the
# right title alone is not enough.
wait_for_window() {
  full_window() {
    kill -0 "$cpid" 2>/dev/null || { echo "$name: car ended early" >&2; cat "$work/car.log" >&2; exit 1; }
    win=$(xdotool search --name "Zembrak" 2>/dev/null | tail -n1) || return 1
    [ -n "$win" ] && xdotool getwindowgeometry "$win" 2>/dev/null | grep -q "Geometry: 800x600"
  }
  wait_for "$1" full_window || { echo "$name: the window did not appear" >&2; exit 1; }
  xdotool windowfocus --sync "$win" 2>/dev/null || true
}

# quit_with_escape: presses Escape and expects the program to end with
# status 0 within 20 seconds; otherwise calls the sourcing script's fail.
quit_with_escape() {
  kill -0 "$cpid" 2>/dev/null || fail "car ended while running"
  xdotool key Escape
  local status=0
  wait_for 20 eval '! kill -0 "$cpid" 2>/dev/null' || fail "car did not end on Escape"
  wait "$cpid" || status=$?
  cpid=""
  [ "$status" -eq 0 ] || fail "car ended with status $status"
}
