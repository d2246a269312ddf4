#!/bin/sh
# Builds the benchmarks with optimisation and prints one short report of the
# ratios they measure in this one run: a link transaction against a raw pipe
# round trip, the full download against its wire-time bound, the start-up
# to the main window against a bare Qt window, and an idle
# online session's CPU share and peak memory, the configuration save and
# load against their wire-time bounds, the full map page's refresh and grid
# reload against the display tick, the line page's redraw against its
# shortest repeat step. The benchmarks' own tables go
# to <build>/bench-report.log. There is no pass or fail on the figures.
# The calibration_bench lines set one injector-phase pass against two round trips
# and one waiting-stage pass against its 100 ms of waits and two round trips,
# and the calibration page's display refresh against the 100 ms tick,
# the calibration_store_bench line the calibration store against its wire-time bound.
# The strategy_bench lines set the strategy page's lamps and refresh against the 100 ms tick,
# and the injector pop-up's live times against the same tick,
# the firmware_bench line the flashing against its wire-time bound.
# The simplified_map_bench line sets page 19's display tick against the tick.
# The changeover_bench line sets one page-17 refresh, each sample preset file read once, against the 50 ms session tick.
# The sensor_bench lines set page 18's live level display and its entry against the tick.
# The compensation_bench lines set page 8's display tick against the tick and
# one table through request 15 against its wire-time bound.
# The obd_windows_bench line sets one viewer refresh plus one mini-window bars
# refresh against the display tick.
# The obd_page_bench lines set page 7's live data and charts, and its advanced panel's
# refresh and lamps, against the tick.
# The error_page_bench line sets page 11's display tick, block 4 changing, against the tick.
# The scan_tool_bench lines set the scan tool's live values for 16 rows against the tick,
# and a freeze-frame run against its fixed waits plus one raw round trip a frame.
# The lambda_page_bench line sets page 14's refresh plus its live view against the tick.
# The adaptive_map_bench lines set page 6's tick with its grid refilled and recoloured,
# and a worst-case software adaptation of the map, against the tick.
set -eu
cd "$(dirname "$0")/.."
build="${TORVIN_BENCH_BUILD:-build-bench}"
# Benchmark names given as arguments: only those are built and run.
only="$*"

./scripts/install-deps.sh
launcher=""
command -v ccache >/dev/null 2>&1 && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release $launcher -DTORVIN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target ${only:-all} >/dev/null

log="$build/bench-report.log"
: >"$log"
figures=""
for bench in link_bench session_download_bench startup_bench session_idle_bench calibration_bench calibration_store_bench config_files_bench matrix_bench line_page_bench strategy_bench firmware_bench simplified_map_bench changeover_bench sensor_bench compensation_bench obd_page_bench error_page_bench logger_bench obd_windows_bench scan_tool_bench lambda_page_bench adaptive_map_bench; do
  case " ${only:-$bench} " in *" $bench "*) ;; *) continue ;; esac
  echo "== $bench" >>"$log"
  out="$("$build/bench/$bench" 2>>"$log")" || { echo "$bench failed, see $log" >&2; exit 1; }
  echo "$out" >>"$log"
  # The lines each benchmark prints after its table (without the colours a
  # benchmark's own reporter may use).
  figures="$figures$(echo "$out" | sed 's/\x1b\[[0-9;]*m//g' |
    awk '/^-+$/ { dashes++; next } dashes >= 2 && !/^BM_/ && !/^Benchmark +Time/ && NF > 0 { print "  " $0 }')
"
done

echo "Benchmark report, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"
printf '%s' "$figures" | sed '/^$/d'
