#!/bin/bash
# Another processor's program under its emulator: it starts on the sample,
# writes the caption with the sample's triangle count, shows the lit
# figure on black, and Escape ends it with status 0.
. "$(dirname "$0")/lib.sh"

# The face count follows the vertex lines.
triangles=$(awk 'NR == 1 { n = $1 } NR == n + 2 { print $1; exit }' "$SAMPLE/man")
pattern="^3D Prog by Tarquent \([a-z.@]+\)  Triangles: $triangles  Fps: ( *[0-9]+\.[0-9]{4})\$"
start_on_sample

# Emulated, the first frame of the sample can take seconds.
title=
for _ in $(seq 600); do
    title=$(caption "$main")
    [[ "$title" =~ $pattern ]] && break
    viewer_running || fail "the program stopped"
    sleep 0.1
done
[[ "$title" =~ $pattern ]] || fail "caption is '$title'"
[ ${#BASH_REMATCH[1]} -ge 7 ] || fail "the rate '${BASH_REMATCH[1]}' is narrower than 7 characters"

# The figure fills most of the height but is narrow: 3% of the area at
# least, once a frame has reached the shown window.
for _ in $(seq 300); do
    screenshot "$client" "$WORK/frame.png"
    lit=$(lit_pixels "$WORK/frame.png")
    [ "$lit" -gt $((632 * 434 * 3 / 100)) ] && break
    sleep 0.1
done
[ "$lit" -gt $((632 * 434 * 3 / 100)) ] || fail "only $lit lit pixels"
corner=$(convert "$WORK/frame.png" -format "%[pixel:p{2,2}]" info:)
case "$corner" in srgb\(0,0,0\)|gray\(0\)|black) ;; *) fail "background is $corner" ;; esac

expect_exit_on_escape "$main"
echo "PASS"
