#!/bin/bash
# With no display to open, one line of the program's own and status 1,
# whether a Wayland display is named or none is.
. "$(dirname "$0")/lib.sh"

for wayland in "" absent-display; do
    (unset DISPLAY; export WAYLAND_DISPLAY=$wayland XDG_RUNTIME_DIR=$WORK; start_viewer "$(sample_dir)"; wait "$VIEWER_PID") &&
        status=0 || status=$?
    [ "$status" -eq 1 ] || fail "exit status $status with WAYLAND_DISPLAY='$wayland' and no DISPLAY"
    grep -q '^spinview: no window system to show the window on: ' "$WORK/viewer.log" ||
        fail "no word of the program's own: $(cat "$WORK/viewer.log")"
done
echo "PASS"
