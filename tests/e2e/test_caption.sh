#!/bin/bash
# The caption: credit, contact address, the sample's triangle count and the
# rate of one frame in at least 7 characters, rewritten at most about ten
# times a second while the frames run.
. "$(dirname "$0")/lib.sh"

# The face count follows the vertex lines.
triangles=$(awk 'NR == 1 { n = $1 } NR == n + 2 { print $1; exit }' "$SAMPLE/man")
start_on_sample
first=$(wait_caption "$main")
# A later refresh, with the rate of a frame rather than of the uptime.
caption_changed() { [ "$(caption "$main")" != "$first" ]; }
eventually caption_changed || fail "the caption stayed '$first'"
pattern="^3D Prog by Tarquent \([a-z.@]+\)  Triangles: $triangles  Fps: ( *[0-9]+\.[0-9]{4})\$"
title=$(caption "$main")
[[ "$title" =~ $pattern ]] || fail "caption is '$title'"
[ ${#BASH_REMATCH[1]} -ge 7 ] || fail "the rate '${BASH_REMATCH[1]}' is narrower than 7 characters"

# Every change of the caption over 3 seconds, each one well formed.
timeout 3 xprop -spy -id "$main" _NET_WM_NAME >"$WORK/captions" || true
changes=$(wc -l <"$WORK/captions")
[ "$changes" -ge 2 ] || fail "the caption changed $changes times in 3 seconds"
[ "$changes" -le 31 ] || fail "the caption changed $changes times in 3 seconds, more than 10 a second"
while read -r line; do
    [[ "$line" =~ $pattern ]] || fail "caption is '$line'"
done < <(sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p' "$WORK/captions")
viewer_running || fail "the program stopped"
echo "PASS"
