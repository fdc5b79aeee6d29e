#!/bin/bash
# Turning the model with the left button, one degree a pixel: also outside
# the window, ended by any release or when the window system cancels the
# hold; the other buttons start no drag. Escape ends the program.
. "$(dirname "$0")/lib.sh"

start_on_sample
wait_caption "$main" >/dev/null
wait_drawn "$client"

# shot NAME [BEFORE]: the picture once settled, in $WORK/NAME.png; with
# BEFORE, once it has changed from that shot.
shot() { shot_of "$client" "$@"; }
# Turned by whole turns, the same picture but for a few rounded pixels.
same() { [ "$(difference_percent "$WORK/$1.png" "$WORK/$2.png")" -eq 0 ] || fail "$3"; }
differ() { [ "$(difference_percent "$WORK/$1.png" "$WORK/$2.png")" -ge 3 ] || fail "$3"; }

shot front
drag "$client" 300 200 330 200 360 200 390 200
shot turned front
differ front turned "a drag of 90 pixels to the right left the picture as it was"
drag "$client" 390 200 300 200
shot back turned
same front back "dragging back did not restore the picture"

# Out to the right (450 degrees), out to the left (back to 0) and in again
# (90): every move counts, without a jump.
pointer_to "$client" 300 200
xdotool mousedown 1
pointer_to "$client" 750 200
shot right_outside back
pointer_to "$client" -60 200
shot left_outside right_outside
pointer_to "$client" 390 200
xdotool mouseup 1
shot returned left_outside
same turned right_outside "moves right of the window did not turn"
same front left_outside "moves left of the window did not turn"
same turned returned "the drag jumped on its way back into the window"

# Released outside: the moves that follow turn nothing.
pointer_to "$client" 390 200
xdotool mousedown 1
pointer_to "$client" 750 200
xdotool mouseup 1
pointer_to "$client" 300 200
pointer_to "$client" 100 300
shot released_outside
same turned released_outside "moves after a release outside the window still turn"

# The right and middle buttons start no drag, and their release ends one.
for button in 3 2; do
    pointer_to "$client" 300 200
    xdotool mousedown "$button"
    pointer_to "$client" 390 200
    xdotool mouseup "$button"
    pointer_to "$client" 300 200
    xdotool mousedown 1 mousedown "$button" mouseup "$button"
    pointer_to "$client" 390 200
    xdotool mouseup 1
    shot other_$button
    same turned other_$button "button $button turned the model or did not end the drag"
done

# Down turns about the horizontal axis; up again restores.
drag "$client" 300 200 300 290
shot tilted other_2
differ turned tilted "a drag of 90 pixels down left the picture as it was"
drag "$client" 300 290 300 200
shot untilted tilted
same turned untilted "dragging up again did not restore the picture"

# The window system takes the hold away: the window disappears during a
# drag, and the release happens elsewhere. Wine does not tell the Windows
# program when the X server ends the hold this way, so only the native
# program runs this part.
if [[ "$SPINVIEW" != *.exe ]]; then
    pointer_to "$client" 300 200
    xdotool mousedown 1
    pointer_to "$client" 390 200
    shot held untilted
    xdotool windowunmap --sync "$main"
    xdotool mouseup 1
    xdotool windowmap --sync "$main"
    wait_drawn "$client"
    pointer_to "$client" 300 200
    pointer_to "$client" 200 300
    shot cancelled
    same held cancelled "moves after the hold was cancelled still turn"
fi

# Escape after the clicks, which moved the focus into the client area.
expect_exit_on_escape "$main"
echo "PASS"
