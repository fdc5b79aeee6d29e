#!/bin/bash
# The native menu bar: Alt with an access key chooses its command through
# the system's menu handling, as Alt+W switches to outlines and back.
. "$(dirname "$0")/lib.sh"

start_on_big_triangle

xdotool windowfocus --sync "$MAIN"
xdotool key alt+w
snapshot outlined filled
outlined=$(lit_pixels "$WORK/outlined.png")
[ "$outlined" -lt $((FILLED / 4)) ] || fail "Alt+W left $outlined of $FILLED pixels lit"
xdotool key alt+w
snapshot refilled outlined
[ "$(difference_percent "$WORK/filled.png" "$WORK/refilled.png")" -eq 0 ] || fail "a second Alt+W did not fill again"
viewer_running || fail "the program stopped"
echo "PASS"
