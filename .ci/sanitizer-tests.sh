#!/bin/sh
# Runs the sanitizer build's tests: sanitizer-tests.sh <build> <jobs> [ctest arguments]. LeakSanitizer's own tracer can crash at a
# test program's exit on a loaded machine ("Tracer caught signal 11 ...
# LeakSanitizer has encountered a fatal error") after every check passed.
# Only a test that failed that way is run again; any other failure fails
# at once.
set -eu
build="$1"
jobs="$2"
shift 2 # further arguments go to ctest
log="$build/Testing/sanitizer-tests.log"
mkdir -p "$build/Testing"

# The two-ECU tests that hold a search for many fake frames take about 8
# minutes each under the sanitizers on a loaded machine.
if ctest --test-dir "$build" --output-on-failure --timeout 1200 -j "$jobs" -O "$log" "$@"; then
  exit 0
fi

# ctest prints a failed test's output right after its result line, so every
# output line belongs to the last result line above it.
only_tracer_crashes() {
  awk '
  /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
    name = $4
    if ($0 ~ /Passed|Skipped/) name = ""
    else failed[name] = 1
    next
  }
  name != "" && (/Tracer caught signal/ || /LeakSanitizer has encountered a fatal error/) { tracer[name] = 1 }
  END {
    n = 0
    for (t in failed) { n++; if (!(t in tracer)) { print "no"; exit } }
    print (n > 0 ? "yes" : "no")
  }' "$1"
}

# The tracer's crash comes and goes, so a test it hit gets up to three more runs.
for attempt in 1 2 3; do
  if [ "$(only_tracer_crashes "$log")" != yes ]; then
    echo "sanitizer tests failed (not only LeakSanitizer's tracer at exit)" >&2
    exit 1
  fi
  echo "== every failure was LeakSanitizer's tracer crashing at exit: those tests once more ($attempt)"
  if ctest --test-dir "$build" --output-on-failure --timeout 600 -j "$jobs" -O "$log" --rerun-failed "$@"; then
    exit 0
  fi
done
echo "sanitizer tests failed: LeakSanitizer's tracer kept crashing" >&2
exit 1
