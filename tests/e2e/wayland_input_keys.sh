#!/bin/bash
# Escape, pressed in the compositor's window on the X server, ends the
# program running as a native Wayland client. Run under weston-run.sh --nested.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/lib_wayland.sh"

compositor_window() { DISPLAY=$WESTON_X_DISPLAY xdotool search --onlyvisible --class weston 2>/dev/null | head -n1; }

start_viewer "$(sample_dir)"
# The compositor gives the keys to a window once it is shown.
eventually model_shown || fail "the compositor's output shows no lit model in the client area"
window=$(compositor_window)
IFS='x+' read -r width height left top <<<"$(client_geometry "$WORK/output.png")"
# The compositor may give the client its keyboard a little after showing
# it, and the X server's focus may move meanwhile: focus, click into the
# client as a user would, and Escape, again until the program has gone.
escape_ends_it() {
    DISPLAY=$WESTON_X_DISPLAY xdotool windowfocus --sync "$window" \
        mousemove --window "$window" $((left + width / 2)) $((top + height / 2)) click 1 key Escape
    eventually 1 viewer_ended
}
eventually escape_ends_it || fail "Escape did not end the program"
expect_clean_exit Escape
echo "PASS"
