#!/bin/bash
# With no display to open, or one where OpenGL cannot draw, one line of the
# program's own and status 1.
. "$(dirname "$0")/lib.sh"

for wayland in "" absent-display; do
    (unset DISPLAY; export WAYLAND_DISPLAY=$wayland XDG_RUNTIME_DIR=$WORK; start_viewer "$(sample_dir)"; wait "$VIEWER_PID") &&
        status=0 || status=$?
    [ "$status" -eq 1 ] || fail "exit status $status with WAYLAND_DISPLAY='$wayland' and no DISPLAY"
    grep -q '^spinview: no window system to show the window on: ' "$WORK/viewer.log" ||
        fail "no word of the program's own: $(cat "$WORK/viewer.log")"
done
# 256 colours: no rendering context is to be had.
own_display 8
start_viewer "$(sample_dir)"
wait_viewer_exit >"$WORK/status"
[ "$(cat "$WORK/status")" -eq 1 ] || fail "exit status $(cat "$WORK/status") on an 8-bit display"
grep -q '^spinview: OpenGL is not available on this display: ' "$WORK/viewer.log" ||
    fail "no word of the program's own: $(cat "$WORK/viewer.log")"
kill "$XSERVER_PID"
echo "PASS"
