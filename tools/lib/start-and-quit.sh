#!/usr/bin/env bash
# Starts a car program from FOLDER on a private X server, lets it run for a
# few seconds once its window is up, presses Escape and expects it to end
# with status 0. Checks that a built or installed car starts where a user
# would start it.
# Usage: bash tools/lib/start-and-quit.sh CAR_PROGRAM FOLDER [SECONDS [ARGUMENT...]]
# (the arguments are given to the program).
# Needs Xvfb and xdotool: sudo apt-get install xvfb xdotool
set -euo pipefail

car=$(realpath -m "${1:?usage: start-and-quit.sh CAR_PROGRAM FOLDER [SECONDS]}")
root=$(realpath -m "${2:?usage: start-and-quit.sh CAR_PROGRAM FOLDER [SECONDS]}")
seconds=${3:-3}

name=start-and-quit.sh
source "$(dirname "$0")/privatex.sh"
need_tools "xvfb xdotool" Xvfb xdotool
need_program "$car"

fail() {
  echo "$name: $*" >&2
  cat "$work/car.log" >&2
  exit 1
}

start_x
start_car "$car" "${@:4}"
wait_for_window 30
sleep "$seconds"
quit_with_escape
echo "$name: $car ${*:4} ran from $root for $seconds s and ended with status 0 on Escape"
