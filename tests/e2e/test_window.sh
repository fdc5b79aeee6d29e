#!/bin/bash
# The main window: fixed client size, centred, the lit mesh on black.
. "$(dirname "$0")/lib.sh"

start_on_sample
[ "$(window_width "$client")x$(window_height "$client")" = 632x434 ] ||
    fail "client area is $(window_width "$client")x$(window_height "$client")"
screen_width=$(xwininfo -root | awk '/Width:/ {print $2}')
screen_height=$(xwininfo -root | awk '/Height:/ {print $2}')
expected_x=$(( (screen_width - $(window_width "$main")) / 2 ))
expected_y=$(( (screen_height - $(window_height "$main")) / 2 ))
[ "$(window_x "$main"),$(window_y "$main")" = "$expected_x,$expected_y" ] ||
    fail "window at $(window_x "$main"),$(window_y "$main"), not centred at $expected_x,$expected_y"

wait_caption "$main" >/dev/null
wait_drawn "$client"
settled_screenshot "$client" "$WORK/frame.png"
lit=$(lit_pixels "$WORK/frame.png")
# The figure fills most of the height but is narrow: 3% of the area at least.
[ "$lit" -gt $((632 * 434 * 3 / 100)) ] || fail "only $lit lit pixels"
corner=$(convert "$WORK/frame.png" -format "%[pixel:p{2,2}]" info:)
case "$corner" in srgb\(0,0,0\)|gray\(0\)|black) ;; *) fail "background is $corner" ;; esac
viewer_running || fail "the program stopped"
echo "PASS"
