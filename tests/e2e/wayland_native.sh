#!/bin/bash
# The program as a native Wayland client: the compositor's own output shows
# the lit model, the frames keep coming, and the program ends with a status
# of its own, not a signal, once the compositor goes. Run under weston-run.sh.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/lib_wayland.sh"

# The strip above the client area, where the caption and the menu bar are.
caption_strip() {
    output_shot "$1.full.png" || return 1
    local geometry
    geometry=$(client_geometry "$1.full.png")
    convert "$1.full.png" -crop "$(awk -F'[x+]' '{ printf "%dx%d+%d+%d", $1, 40, $3, $4 - 40 }' <<<"$geometry")" +repage "$1"
}

# Whether the caption differs from the one in FILE: a frame has measured
# another rate and written it.
caption_changed() { caption_strip "$WORK/strip-now.png" && [ "$(difference_pixels "$1" "$WORK/strip-now.png")" -gt 0 ]; }

start_viewer "$(sample_dir)"
eventually model_shown || fail "the compositor's output shows no lit model in the client area"
caption_strip "$WORK/strip-first.png" || fail "no picture of the output"
eventually "$CHANGE_SECONDS" caption_changed "$WORK/strip-first.png" || fail "the caption stayed as it was: no frames follow"
model_shown || fail "the model is no longer shown"
viewer_running || fail "the program stopped"

kill "$WESTON_PID"
wait_viewer_exit >"$WORK/status"
[ "$(cat "$WORK/status")" -le 1 ] || fail "exit status $(cat "$WORK/status") once the compositor had gone"
echo "PASS"
