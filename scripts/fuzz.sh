#!/bin/bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for the given number of seconds
# (default 30), at most TORVIN_FUZZ_JOBS at a time (default: one per core).
# With TORVIN_FUZZ_TOTAL_SECONDS set, the seconds are instead what shares that
# budget out over all targets (at least 5 each). Fails on any crash, leak,
# hang or sanitizer report; the input that caused it is left in
# <build>/fuzz/findings/. Optional further arguments name the targets to run.
#
#   scripts/fuzz.sh 300                      every target for five minutes
#   scripts/fuzz.sh 600 fuzz_block_reply     one target
#   TORVIN_FUZZ_TOTAL_SECONDS=120 scripts/fuzz.sh   all targets in about two minutes
set -eu
cd "$(dirname "$0")/.."
seconds="${1:-30}"
[ $# -gt 0 ] && shift
build="${TORVIN_FUZZ_BUILD:-build-fuzz}"
jobs="${TORVIN_FUZZ_JOBS:-$(nproc)}"

./scripts/install-deps.sh
# A build that already has the fuzz targets (CI's sanitizer build) is only
# brought up to date; any other is configured for fuzzing alone.
if ! grep -qs '^TORVIN_FUZZ:BOOL=ON' "$build/CMakeCache.txt"; then
  launcher=""
  command -v ccache >/dev/null 2>&1 && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ $launcher \
    -DTORVIN_SANITIZE=ON -DTORVIN_FUZZ=ON -DTORVIN_BUILD_TESTS=OFF -DTORVIN_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target fuzz_all

if [ $# -gt 0 ]; then
  targets="$*"
else
  targets="$(cat "$build/fuzz/targets.txt")"
fi
if [ -n "${TORVIN_FUZZ_TOTAL_SECONDS:-}" ]; then
  count="$(echo $targets | wc -w)"
  seconds=$((TORVIN_FUZZ_TOTAL_SECONDS * jobs / count))
  [ "$seconds" -lt 5 ] && seconds=5
fi

out="$build/fuzz"
mkdir -p "$out/logs" "$out/findings" "$out/corpus"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:allocator_may_return_null=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$(pwd)/.ci/ubsan.supp"
export QT_QPA_PLATFORM=offscreen

# One target: its own growing corpus first (libFuzzer writes new inputs
# there), then the seeds and the regression inputs, which it only reads.
run_one() {
  t="$1"
  dirs="$out/corpus/$t"
  mkdir -p "$dirs"
  for d in "fuzz/seeds/$t" "$out/seeds/$t" "fuzz/corpus_regressions/$t"; do
    [ -d "$d" ] && dirs="$dirs $d"
  done
  # A target's own flags (fuzz/<target>.options, one a line) come last and win.
  options=""
  [ -f "fuzz/$t.options" ] && options="$(cat "fuzz/$t.options")"
  # shellcheck disable=SC2086
  if "$out/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$out/findings/$t-" $options $dirs >"$out/logs/$t.log" 2>&1 \
     && ! grep -Eq '==ERROR:|runtime error:|^SUMMARY: ' "$out/logs/$t.log"; then
    echo "ok" >"$out/logs/$t.result"
  else
    echo "FAILED" >"$out/logs/$t.result"
  fi
}

# A new target starts as soon as one ends, so a slow one holds no others back.
running=0
for t in $targets; do
  [ -x "$out/$t" ] || { echo "no such fuzz target: $t" >&2; exit 2; }
  rm -f "$out/logs/$t.result"
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_one "$t" &
  running=$((running + 1))
done
wait

passed=0
failed=0
for t in $targets; do
  result="$(cat "$out/logs/$t.result" 2>/dev/null || echo FAILED)"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/logs/$t.log" | tail -n 1)"
  printf '%-28s %-7s %12s runs in %ss\n' "$t" "$result" "${runs:-?}" "$seconds"
  if [ "$result" = ok ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "---- $out/logs/$t.log (end)"
    tail -n 40 "$out/logs/$t.log"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
