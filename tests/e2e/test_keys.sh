#!/bin/bash
# Escape ends the program cleanly; every other key leaves it running.
. "$(dirname "$0")/lib.sh"

start_on_sample
wait_caption "$main" >/dev/null
wait_drawn "$client"
settled_screenshot "$client" "$WORK/before.png"
xdotool windowfocus --sync "$main"
xdotool key a Return space Tab F1 Left BackSpace ctrl+c Delete
# Keys are handled in order: once Alt+W has switched to outlines, every
# key before it has been handled too.
xdotool key alt+w
keys_handled() { viewer_ended || picture_differs "$client" "$WORK/before.png" "$WORK/after.png"; }
eventually keys_handled || true
viewer_running || fail "a key other than Escape ended the program"
expect_exit_on_escape "$main"
echo "PASS"
