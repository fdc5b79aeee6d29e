#!/bin/bash
# No frames while the window is unmapped, as on another workspace; they
# resume as soon as it is mapped again.
. "$(dirname "$0")/lib.sh"

caption_is_not() { [ "$(caption "$1")" != "$2" ]; }

start_viewer "$(sample_dir)"
main=$(main_window)
wait_caption "$main" >/dev/null
xdotool windowunmap --sync "$main"
# A frame begun before the unmap may still rewrite the caption once.
eventually 1 has_run "$(viewer_ticks)" || true
shown=$(caption "$main")
! eventually 3 caption_is_not "$main" "$shown" || fail "frames went on while unmapped: $(caption "$main")"
xdotool windowmap --sync "$main"
eventually "$CHANGE_SECONDS" caption_is_not "$main" "$shown" || fail "no frame followed the mapping"
echo "PASS"
