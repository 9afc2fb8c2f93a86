#!/usr/bin/env bash
# Runs car on a private X server and presses random keys at it for a while:
# a fixed-seed sequence of key presses and releases with random hold times
# (arrows, Tab, Shift, the digits and a few keys the program ignores), never
# Escape. Checks every ten seconds or so that the program is still running,
# then sends Escape and expects exit status 0.
# Builds nothing: give it a built car.
# Usage: bash tools/hardening/random-keys.sh CAR_BINARY [SECONDS] [SEED]
# Needs Xvfb and xdotool: sudo apt-get install xvfb xdotool
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
car=$(realpath -m "${1:?usage: random-keys.sh CAR_BINARY [SECONDS] [SEED]}")
duration=${2:-600}
seed=${3:-1}

name=random-keys.sh
source "$root/tools/lib/privatex.sh"
need_tools "xvfb xdotool" Xvfb xdotool
need_program "$car"

start_x
start_car "$car"

fail() {
  echo "random-keys.sh: $*" >&2
  cat "$work/car.log" >&2
  exit 1
}
alive() { kill -0 "$cpid" 2>/dev/null || fail "car ended after $((SECONDS - start)) s"; }

wait_for_window 30

# F1, a, space and Return are bound to nothing.
keys=(Up Down Left Right Tab shift 0 1 2 3 4 5 6 7 8 9 F1 a space Return)
down=()
RANDOM=$seed
presses=0
start=$SECONDS
next_check=$((SECONDS + 10))
while [ $((SECONDS - start)) -lt "$duration" ]; do
  key=${keys[RANDOM % ${#keys[@]}]}
  # A held key is let go or pressed again; others pressed, sometimes kept down.
  if [[ " ${down[*]-} " == *" $key "* ]]; then
    xdotool keyup "$key"
    kept=()
    for held in "${down[@]}"; do [ "$held" = "$key" ] || kept+=("$held"); done
    down=(${kept[@]+"${kept[@]}"})
  elif [ $((RANDOM % 3)) -eq 0 ]; then
    xdotool keydown "$key"
    down+=("$key")
  else
    xdotool keydown "$key"
    sleep "0.$(printf '%03d' $((RANDOM % 400)))"
    xdotool keyup "$key"
  fi
  presses=$((presses + 1))
  sleep "0.$(printf '%03d' $((RANDOM % 300)))"
  if [ "$SECONDS" -ge "$next_check" ]; then
    alive
    next_check=$((SECONDS + 10))
  fi
done
for key in ${down[@]+"${down[@]}"}; do xdotool keyup "$key"; done
alive
quit_with_escape
echo "random-keys.sh: $presses key actions over $duration s, car ran throughout and ended with status 0"
