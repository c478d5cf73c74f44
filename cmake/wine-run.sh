#!/bin/sh
# The emulator CTest runs the Windows programs with: `wine-run.sh WINE PROGRAM [ARGS...]`.
#
# The program's output goes to CTest as it is printed, so that a test killed at its time-out still
# shows what it had printed; a copy of each stream is kept to tell whether the program printed at all.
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
mkfifo "$dir/out.pipe" "$dir/err.pipe" || exit 1
pid="" teeOut="" teeErr=""
trap 'rm -rf "$dir"' EXIT
trap 'kill $pid $teeOut $teeErr 2>/dev/null; exit 143' HUP INT TERM
attempt=1
while :; do
  tee "$dir/out" <"$dir/out.pipe" &
  teeOut=$!
  tee "$dir/err" <"$dir/err.pipe" >&2 &
  teeErr=$!
  "$wine" "$@" >"$dir/out.pipe" 2>"$dir/err.pipe" &
  pid=$!
  wait "$pid"
  code=$?
  wait "$teeOut" "$teeErr"
  if [ "$code" -eq 0 ] || [ -s "$dir/out" ] || [ -s "$dir/err" ] || [ "$attempt" -eq 2 ]; then
    exit "$code"
  fi
  echo "wine-run.sh: Wine ended with code $code before $1 printed anything; starting it once more" >&2
  attempt=2
done
