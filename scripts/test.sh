#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test twice: under C.UTF-8 and
# under a generated Russian locale (decimal comma in Qt and in the C library),
# as on the students' desktops. Window tests run on the offscreen platform;
# those that need a real display and a window manager run under Xvfb with one.
# Last, the same tests and the fuzz corpora run under the sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh

locales="$PWD/build/locales"
scripts/ru-locale.sh "$locales"

export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --disable-dev-shm-usage"
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
unset LANGUAGE LC_NUMERIC LC_CTYPE LC_MESSAGES

status=0
for locale in C.UTF-8 ru_RU.UTF-8; do
  echo "=== tests under $locale"
  export LOCPATH="$locales" LANG="$locale" LC_ALL="$locale"
  QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 300 \
    --label-exclude desktop || status=1
  scripts/desktop.sh ctest --test-dir build --output-on-failure --timeout 300 --label-regex desktop || status=1
done

echo "=== benchmarks, once each at their smallest size (a smoke run, no timing verdict)"
BENCH_SMOKE=1 scripts/bench.sh || status=1

echo "=== the robustness check: sanitizers and fuzz corpora (scripts/sanitize.sh)"
scripts/sanitize.sh || status=1
exit $status
