#!/usr/bin/env bash
# Drives car through a short scripted tour on a private X server and saves
# screenshots: the start, driving forward, a turn, a new paint job.
# Builds nothing: give it a built car (default build/car/car).
# Usage: bash tools/screenshots/tour.sh [CAR_BINARY] [OUT_DIR]
# Needs Xvfb, xdotool and ImageMagick's import:
#   sudo apt-get install xvfb xdotool imagemagick
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
car=$(realpath -m "${1:-$root/build/car/car}")
out=$(realpath -m "${2:-$root/tools/screenshots/out}")

for tool in Xvfb xdotool import; do
  if ! command -v "$tool" >/dev/null; then
    echo "tour.sh: $tool is missing; install it: sudo apt-get install xvfb xdotool imagemagick" >&2
    exit 2
  fi
done
if [ ! -x "$car" ]; then
  echo "tour.sh: no program at $car; build it first: cmake --build build --target car" >&2
  exit 2
fi
mkdir -p "$out"

work=$(mktemp -d)
xpid=""
cpid=""
cleanup() {
  [ -n "$cpid" ] && kill "$cpid" 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local limit=$1
  shift
  local end=$((SECONDS + limit))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}

# The server picks a free display number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xpid=$!
wait_for 20 test -s "$work/display" || { echo "tour.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
unset SDL_VIDEODRIVER

# Run from the project root, where obj/ is.
(cd "$root" && exec "$car") 2>"$work/car.log" &
cpid=$!

# SDL replaces its first window when it sets up OpenGL: wait for the one
# that has the full size.
win=""
full_window() {
  kill -0 "$cpid" 2>/dev/null || { cat "$work/car.log" >&2; exit 1; }
  win=$(xdotool search --name "Zembrak" 2>/dev/null | tail -n1) || return 1
  [ -n "$win" ] && xdotool getwindowgeometry "$win" 2>/dev/null | grep -q "Geometry: 800x600"
}
wait_for 20 full_window || { echo "tour.sh: the window did not appear" >&2; exit 1; }
xdotool windowfocus --sync "$win"

# 256 colours keep a picture of the textured floor near 200 KB.
shot() {
  import -window "$win" -dither FloydSteinberg -colors 256 "PNG8:$out/$1.png"
  echo "$out/$1.png"
}

sleep 4  # the camera glides down from high above
shot 1-start
xdotool key 1
sleep 0.5
shot 2-skin1
xdotool key 6
sleep 0.5
shot 3-skin6
xdotool key 4
# The floor ends about 80 units ahead: short legs keep the car on it.
xdotool keydown Up
sleep 1.5
shot 4-forward
xdotool keydown Left
sleep 0.8  # turned at full speed for longer, the car rolls over
shot 5-turn
xdotool keyup Left keyup Up
xdotool key Escape
status=0
wait "$cpid" || status=$?
cpid=""
echo "car ended with status $status"
exit "$status"
