#!/bin/bash
# Runs a command as a client of a private Wayland compositor, with no X
# server to fall back on. The compositor renders its output in memory and
# lets clients take screenshots of it (weston-screenshooter).
#   weston-run.sh COMMAND...            headless, with no input devices
#   weston-run.sh --nested COMMAND...   in a window on the X server in
#       DISPLAY, whose keys go to the focused client; that display stays in
#       WESTON_X_DISPLAY for the command to send them
set -euo pipefail
backend=headless-backend.so
if [ "${1:-}" = --nested ]; then
    backend=x11-backend.so
    export WESTON_X_DISPLAY=$DISPLAY
    shift
fi
work=$(mktemp -d)
chmod 700 "$work"
# A plain background and no panel: what is not blue on the screen is a window.
cat >"$work/weston.ini" <<'INI'
[core]
idle-time=0
[shell]
background-color=0xff0000ff
panel-position=none
INI
XDG_RUNTIME_DIR="$work" weston --backend="$backend" --use-pixman --debug --socket=wayland-test \
    --width=1280 --height=1024 --config="$work/weston.ini" --log="$work/weston.log" >/dev/null 2>&1 &
weston=$!
trap 'kill $weston 2>/dev/null || true; wait $weston 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do
    [ -S "$work/wayland-test" ] && break
    kill -0 $weston 2>/dev/null || { cat "$work/weston.log" >&2; exit 1; }
    sleep 0.1
done
[ -S "$work/wayland-test" ] || { echo "weston did not start" >&2; exit 1; }
unset DISPLAY
# For a test that closes the compositor under its client.
export WESTON_PID=$weston
export XDG_RUNTIME_DIR="$work"
export WAYLAND_DISPLAY=wayland-test
export LIBGL_ALWAYS_SOFTWARE=1
"$@"
