#!/usr/bin/env bash
# The robustness check. Builds the test programs and the fuzz targets with
# AddressSanitizer and UndefinedBehaviorSanitizer (clang) into build-sanitize/,
# runs every test under C.UTF-8 and under the Russian locale as scripts/test.sh
# does (desktop tests included), and replays every corpus in fuzz/corpus/
# through its target. Then the unpacker's tests run under ThreadSanitizer
# (build-tsan/). A sanitizer report, a failing test or an input that breaks
# its target fails the check. What is set aside in system libraries is in
# scripts/sanitize/, each with its reason.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
source scripts/sanitize/common.sh

build=build-sanitize
configure_sanitized "$build" address,undefined -DKIVO_FUZZ=ON
cmake --build "$build" --parallel "$(nproc)" --target test_programs fuzz_targets

locales="$PWD/$build/locales"
scripts/ru-locale.sh "$locales"
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --disable-dev-shm-usage"
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
unset LANGUAGE LC_NUMERIC LC_CTYPE LC_MESSAGES

# Every input of a target's corpus, each run once; the targets' scratch
# folders go to a temporary folder of the build, emptied afterwards.
replay_corpora() {
  local scratch="$PWD/$build/fuzz-replay" result=0 corpus target
  mkdir -p "$scratch"
  for corpus in "$PWD"/fuzz/corpus/*/; do
    target=$(basename "$corpus")
    echo "--- $target: $(ls "$corpus" | wc -l) inputs"
    TMPDIR="$scratch" ASAN_OPTIONS="$fuzz_asan_options" "$PWD/$build/fuzz/$target" "$corpus"* >"$scratch/$target.log" 2>&1 ||
      { tail -n 60 "$scratch/$target.log"; echo "FAILED: $target"; result=1; }
  done
  rm -rf "$scratch"
  return $result
}

# The desktop tests' windows load Mesa's software GL driver, which is unloaded
# when the display closes, before LeakSanitizer looks at the heap: what the
# driver still holds then looks leaked and names no module. Loaded with the
# program, the driver stays to the end.
gl_driver=(/usr/lib/*/dri/swrast_dri.so)
keep_gl_driver=()
[ -f "${gl_driver[0]}" ] && keep_gl_driver=(env LD_PRELOAD="${gl_driver[0]}")

status=0
for locale in C.UTF-8 ru_RU.UTF-8; do
  export LOCPATH="$locales" LANG="$locale" LC_ALL="$locale"
  echo "=== sanitized tests under $locale"
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 900 \
    --label-exclude desktop || status=1
  scripts/desktop.sh "${keep_gl_driver[@]}" ctest --test-dir "$build" --output-on-failure --timeout 900 --label-regex desktop || status=1
  echo "=== fuzz corpora under $locale"
  replay_corpora || status=1
done

echo "=== the unpacker's tests under ThreadSanitizer"
configure_sanitized build-tsan thread
cmake --build build-tsan --parallel "$(nproc)" --target platform_tests
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$sanitize_settings/tsan.supp" \
  build-tsan/tests/platform_tests --gtest_filter='*UnZip*' || status=1

[ $status -eq 0 ] && echo "=== sanitize: clean" || echo "=== sanitize: FAILED"
exit $status
