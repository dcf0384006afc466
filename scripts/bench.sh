#!/usr/bin/env bash
# Builds and runs every benchmark program and prints each figure of ours
# beside its floors, with the ratio ours / floor. With BENCH_SMOKE=1 each
# benchmark runs once at its smallest size (a smoke run, no timing verdict).
# Arguments are passed to every program (for example --benchmark_filter=quiz).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
# Google Benchmark reads its flags and writes its CSV with the C library's
# decimal separator: under a decimal-comma locale "0.001" is refused and the
# times are written with commas.
export LC_ALL=C.UTF-8
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --disable-dev-shm-usage"
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
[ -n "${BENCH_SMOKE:-}" ] && set -- --benchmark_min_time=0.001 "$@"

shopt -s nullglob
results=$(mktemp)
trap 'rm -f "$results"' EXIT
status=0
for program in build/bench/*_bench; do
  output=$("$program" --benchmark_format=csv "$@" 2>/dev/null) || { echo "$program failed" >&2; status=1; }
  grep -v '^name,' <<<"$output" >>"$results" || true
done

# CSV: "name",iterations,real_time,cpu_time,time_unit,bytes_per_second,items_per_second,label,...;
# name is step/size/what.
LC_ALL=C awk -F, '
  { gsub(/"/, "", $1); n = split($1, part, "/"); if (n < 3) next
    key = part[1] "/" part[2]; what = part[3]
    if (!(key in seen)) { seen[key] = 1; order[++rows] = key }
    gsub(/"/, "", $8)  # a label, when there is one, is the unit of a figure other than a time
    time[key, what] = $3; unit[key] = ($8 != "" ? $8 : $5)
    if (what != "ours") floors[key] = floors[key] " " what }
  END {
    printf "%-32s %12s  %-28s %12s %8s\n", "step/size", "ours", "floor", "floor time", "ratio"
    for (r = 1; r <= rows; ++r) {
      key = order[r]; ours = time[key, "ours"]
      m = split(floors[key], f, " ")
      if (m == 0) printf "%-32s %10.2f %s\n", key, ours, unit[key]
      for (i = 1; i <= m; ++i)
        printf "%-32s %10.2f %s  %-28s %10.2f %s %8.2f\n", (i == 1 ? key : ""), ours, unit[key], f[i],
               time[key, f[i]], unit[key], (time[key, f[i]] > 0 ? ours / time[key, f[i]] : 0)
    }
  }' "$results"
exit $status
