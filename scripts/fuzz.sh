#!/usr/bin/env bash
# Fuzzes one target of fuzz/ for a number of seconds with the sanitizers of
# scripts/sanitize.sh, starting from its corpus in fuzz/corpus/TARGET. New
# inputs go to a working copy, build-sanitize/fuzz-work/TARGET/corpus; an
# input that breaks the target is kept there as crash-*, leak-* or timeout-*.
# At the end it prints how to merge what was found into the corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 2 ] || { echo "usage: $0 TARGET SECONDS (targets: $(ls fuzz/corpus | tr '\n' ' '))" >&2; exit 2; }
target=$1 seconds=$2
[ -d "fuzz/corpus/$target" ] || { echo "no corpus fuzz/corpus/$target" >&2; exit 2; }
source scripts/sanitize/common.sh

build=build-sanitize
configure_sanitized "$build" address,undefined -DKIVO_FUZZ=ON
cmake --build "$build" --parallel "$(nproc)" --target "$target"

# Full paths throughout: targets that enter their lab folder start their
# merge helpers from there.
fuzzer="$PWD/$build/fuzz/$target"
work="$PWD/$build/fuzz-work/$target"
mkdir -p "$work/corpus" "$work/tmp"
status=0
TMPDIR="$work/tmp" ASAN_OPTIONS="$fuzz_asan_options" "$fuzzer" -max_total_time="$seconds" \
  -timeout=20 -rss_limit_mb=2048 -max_len=16384 -print_final_stats=1 -artifact_prefix="$work/" \
  "$work/corpus" "$PWD/fuzz/corpus/$target" || status=$?
rm -rf "$work/tmp"

echo
if [ $status -ne 0 ]; then
  echo "The target broke; the input is kept in $work/ (crash-*, leak-*, timeout-*)."
  echo "Replay it with: $fuzzer $work/crash-..."
fi
cat <<HELP
To add what this run found to the corpus (only inputs that reach code that
the corpus does not; without hit counts, so that the corpus stays small):
  $fuzzer -merge=1 -use_counters=0 $PWD/fuzz/corpus/$target $work/corpus
To minimise the whole corpus afresh:
  mkdir $work/min && $fuzzer -merge=1 -use_counters=0 $work/min $PWD/fuzz/corpus/$target \\
    && rm fuzz/corpus/$target/* && mv $work/min/* fuzz/corpus/$target/
HELP
exit $status
