#!/usr/bin/env bash
# Runs a command on a busy machine, as the lab machines often are: beside it,
# every core that it may use (nproc, so taskset counts) is kept busy by
# PER_CORE processes (2 unless given: a load average of about twice the
# cores). The command takes this script's place (same process, same exit
# status, the signals sent to it), and each busy process ends by itself as
# soon as that process is gone, however the command ended.
#   scripts/load.sh [--per-core N] COMMAND [ARG ...]
set -euo pipefail
usage() { echo "usage: $0 [--per-core N] COMMAND [ARG ...]" >&2; exit 2; }
per_core=2
if [ "${1:-}" = --per-core ]; then
  [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || usage
  per_core=$2
  shift 2
fi
[ $# -gt 0 ] || usage

command_process=$$
count=$(($(nproc) * per_core))
for _ in $(seq "$count"); do
  # A shell builtin in a loop: it spins and starts no process of its own.
  (while kill -0 "$command_process" 2>/dev/null; do :; done) </dev/null >/dev/null 2>&1 &
done
echo "load.sh: $count busy processes on $(nproc) cores" >&2
exec "$@"
