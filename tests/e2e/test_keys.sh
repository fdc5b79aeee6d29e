#!/bin/bash
# Escape ends the program cleanly; every other key leaves it running.
. "$(dirname "$0")/lib.sh"

start_viewer "$(sample_dir)"
main=$(main_window)
wait_caption "$main" >/dev/null
xdotool windowfocus --sync "$main"
xdotool key a Return space Tab F1 Left BackSpace ctrl+c Delete
sleep 0.5
viewer_running || fail "a key other than Escape ended the program"
expect_exit_on_escape "$main"
echo "PASS"
