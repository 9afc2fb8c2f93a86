#!/usr/bin/env bash
# Drives car through a short scripted tour on a private X server and saves
# screenshots: the start, driving forward, a turn, a new paint job, the
# head-up display.
# Builds nothing: give it a built car (default build/car/car).
# Usage: bash tools/screenshots/tour.sh [CAR_BINARY] [OUT_DIR]
# Needs Xvfb, xdotool and ImageMagick's import:
#   sudo apt-get install xvfb xdotool imagemagick
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
car=$(realpath -m "${1:-$root/build/car/car}")
out=$(realpath -m "${2:-$root/tools/screenshots/out}")

name=tour.sh
source "$root/tools/lib/privatex.sh"
need_tools "xvfb xdotool imagemagick" Xvfb xdotool import
need_program "$car"
mkdir -p "$out"

start_x
start_car "$car"
wait_for_window 20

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
sleep 1.1
# Up is let go before the turn: steered while driven at this speed the car
# may roll over; rolling on, it turns upright however long Left is held.
xdotool keyup Up
shot 4-forward
xdotool keydown Left
sleep 0.6
shot 5-turn
xdotool keyup Left
xdotool key h
sleep 0.5  # straight on, with the head-up display
shot 6-hud
xdotool key Escape
status=0
wait "$cpid" || status=$?
cpid=""
echo "car ended with status $status"
exit "$status"
