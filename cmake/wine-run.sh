#!/bin/sh
# The emulator CTest runs the Windows programs with: `wine-run.sh WINE PROGRAM [ARGS...]`.
#
# Now and then Wine ends with code 1 a few milliseconds after it was started, having printed nothing and
# run nothing of the program (seen once in about 3,500 starts under CTest, and once in a whole CI run;
# with Wine's error channels on, or under strace, it did not come back in 7,000 starts each, so its
# cause is not known). Every program run this way is a test program that prints before it does
# anything else, so a run that ends with an error and no output at all never ran: it is started once
# more, and the retry is said on standard error. A program that ran, and failed, is never run again.
wine=$1
shift
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
trap 'kill "$pid" 2>/dev/null; exit 143' HUP INT TERM
attempt=1
while :; do
  "$wine" "$@" >"$dir/out" 2>"$dir/err" &
  pid=$!
  wait "$pid"
  code=$?
  if [ "$code" -eq 0 ] || [ -s "$dir/out" ] || [ -s "$dir/err" ] || [ "$attempt" -eq 2 ]; then
    cat "$dir/out"
    cat "$dir/err" >&2
    exit "$code"
  fi
  echo "wine-run.sh: Wine ended with code $code before $1 printed anything; starting it once more" >&2
  attempt=2
done
