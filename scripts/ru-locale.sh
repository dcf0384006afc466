#!/usr/bin/env bash
# Generates the Russian locale (decimal comma in Qt and in the C library)
# into FOLDER/ru_RU.UTF-8 unless it is there; use it with LOCPATH=FOLDER.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 FOLDER" >&2; exit 2; }
locales="$1"
if [ ! -f "$locales/ru_RU.UTF-8/LC_NUMERIC" ]; then
  mkdir -p "$locales"
  localedef -i ru_RU -f UTF-8 "$locales/ru_RU.UTF-8" || [ -f "$locales/ru_RU.UTF-8/LC_NUMERIC" ]
fi
