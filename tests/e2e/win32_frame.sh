#!/bin/bash
# The frame Windows draws around the main window: a fixed border and a
# caption bar without the system menu, hence without any button.
. "$(dirname "$0")/lib.sh"

start_on_sample
# Shown and drawing: the frame around the client area is drawn by then.
wait_caption "$main" >/dev/null
wait_drawn "$client"
settled_screenshot "$client" "$WORK/client.png"
screenshot "$main" "$WORK/window.png"
width=$(window_width "$main")

# The caption bar's right end, where the buttons would be, in one colour.
bar_colours=$(convert "$WORK/window.png" -crop "56x13+$((width - 60))+5" +repage -unique-colors -format "%w" info:)
[ "$bar_colours" -eq 1 ] || fail "the caption bar shows buttons ($bar_colours colours at its right end)"

# Fixed size: the 3-pixel frame of a dialog; a sizing frame is wider.
border=$(( (width - $(window_width "$client")) / 2 ))
[ "$border" -eq 3 ] || fail "a border of $border pixels, not a fixed frame"
viewer_running || fail "the program stopped"
echo "PASS"
