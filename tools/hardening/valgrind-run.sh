#!/usr/bin/env bash
# Runs car under valgrind's memcheck on a private X server and drives it for
# a while: Up held, steering both ways, Tab, paint digits, then Escape.
# Fails on any invalid access, use of an uninitialised value or leak that
# valgrind does not put down to the graphics stack (tests/valgrind.supp).
# Builds nothing: give it a built car, best RelWithDebInfo for readable stacks.
# Usage: bash tools/hardening/valgrind-run.sh CAR_BINARY [SECONDS] [LOG]
# Needs valgrind, Xvfb and xdotool:
#   sudo apt-get install valgrind xvfb xdotool
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
car=$(realpath -m "${1:?usage: valgrind-run.sh CAR_BINARY [SECONDS] [LOG]}")
drive=${2:-20}
log=$(realpath -m "${3:-valgrind.log}")

name=valgrind-run.sh
source "$root/tools/lib/privatex.sh"
need_tools "valgrind xvfb xdotool" valgrind Xvfb xdotool
need_program "$car"

start_x
# Mesa's software rasteriser without its JIT: LLVM's generated code only
# slows valgrind down and confuses it.
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=softpipe

# Exit status 99 marks errors valgrind found; the program's own are 0 or 1.
start_car valgrind --tool=memcheck --error-exitcode=99 \
  --track-origins=yes --leak-check=full --show-leak-kinds=definite,indirect \
  --errors-for-leak-kinds=definite,indirect --num-callers=30 --keep-debuginfo=yes -s \
  --suppressions="$root/tests/valgrind.supp" --gen-suppressions=all \
  --log-file="$log" "$car"
# Under valgrind start-up takes a while.
wait_for_window 180

alive() { kill -0 "$cpid" 2>/dev/null || { echo "valgrind-run.sh: car ended early" >&2; cat "$work/car.log" >&2; exit 1; }; }

# One round of driving is about 10 seconds.
end=$((SECONDS + drive))
while [ "$SECONDS" -lt "$end" ]; do
  alive
  xdotool keydown Up
  sleep 2
  xdotool keydown Left; sleep 1.5; xdotool keyup Left
  xdotool keydown Right; sleep 1.5; xdotool keyup Right
  xdotool key Tab
  sleep 1
  for digit in 3 7 0; do xdotool key "$digit"; sleep 0.5; done
  xdotool keydown shift keydown Left; sleep 1; xdotool keyup Left keyup shift
  xdotool keyup Up
  xdotool keydown Down; sleep 1; xdotool keyup Down
  xdotool key Tab
done
alive
xdotool key Escape

# Leak checking at exit is slow under valgrind.
status=0
for _ in $(seq 600); do kill -0 "$cpid" 2>/dev/null || break; sleep 0.5; done
wait "$cpid" || status=$?
cpid=""
grep -E "ERROR SUMMARY|definitely lost|indirectly lost" "$log" || true
case $status in
  0) echo "valgrind-run.sh: clean (log in $log)" ;;
  99) echo "valgrind-run.sh: valgrind found errors, see $log" >&2 ;;
  *) echo "valgrind-run.sh: car ended with status $status" >&2; cat "$work/car.log" >&2 ;;
esac
exit "$status"
