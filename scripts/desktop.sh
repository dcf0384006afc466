#!/usr/bin/env bash
# Runs a command on a desktop like the students': a real X display (Xvfb,
# 1280 x 1024) with a window manager that frames and maximizes windows
# (openbox). The display and the window manager end with the command.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARG ...]" >&2; exit 2; }

work=$(mktemp -d)
cleanup() {
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it to the descriptor.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -nolisten tcp -auth /dev/null >"$work/xvfb.log" 2>&1 &
x_pid=$!
read -r -t 20 -u "$display_fd" number || { cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$number"

# The window manager is up once it has named itself on the root window. On
# a busy machine its first try to reach the new display can fail: it is
# started again until it is up, for a minute at the most.
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
for _ in $(seq 600); do
  wm_up && break
  if [ -z "${wm_pid:-}" ] || ! kill -0 "$wm_pid" 2>/dev/null; then
    openbox --sm-disable >>"$work/openbox.log" 2>&1 &
    wm_pid=$!
  fi
  sleep 0.1
done
wm_up || { echo "$0: the window manager did not start" >&2; cat "$work/openbox.log" >&2; exit 1; }

QT_QPA_PLATFORM=xcb "$@"
