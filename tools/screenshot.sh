#!/bin/bash
# screenshot.sh SPINVIEW DIR OUT.png [KEY...]
#
# Runs SPINVIEW in DIR on a private Xvfb and saves its window, menu bar and
# picture, as OUT.png once the first frame is drawn and, after each KEY
# (xdotool's names, such as alt+2) is pressed, once the picture is steady.
set -euo pipefail
if [ $# -lt 3 ]; then
    echo "usage: $0 SPINVIEW DIR OUT.png [KEY...]" >&2
    exit 2
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# On the private display: the part that needs it.
if [ -z "${SPINVIEW_SCREENSHOT_DISPLAY:-}" ]; then
    SPINVIEW_SCREENSHOT_DISPLAY=1 exec "$root/tests/xvfb-run.sh" "$0" "$@"
fi
program=$(realpath "$1")
dir=$2
out=$(realpath "$3")
shift 3
work=$(mktemp -d)
viewer=
trap '[ -n "$viewer" ] && kill "$viewer" 2>/dev/null; rm -rf "$work"' EXIT
fail() {
    echo "screenshot.sh: $*" >&2
    tail -n 5 "$work/viewer.log" >&2
    exit 1
}

(cd "$dir" && exec "$program") >"$work/viewer.log" 2>&1 &
viewer=$!

# poll SECONDS COMMAND...: runs COMMAND every tenth of a second until it
# succeeds; fails after SECONDS.
poll() {
    local tries=$(($1 * 10))
    shift
    for _ in $(seq "$tries"); do
        "$@" && return
        kill -0 "$viewer" 2>/dev/null || fail "the program ended"
        sleep 0.1
    done
    return 1
}

find_window() { window=$(xdotool search --onlyvisible --pid "$viewer" 2>/dev/null | head -n1) && [ -n "$window" ]; }
# The first frame writes the caption's triangle count.
drawn() { xprop -id "$window" _NET_WM_NAME 2>/dev/null | grep -q 'Triangles:'; }
grab() { xwd -silent -id "$window" | convert xwd:- -strip "$1"; }
# Two grabs in a row alike: the picture no longer changes.
steady() {
    grab "$work/a.png"
    sleep 0.2
    grab "$out"
    [ "$(compare -metric AE "$work/a.png" "$out" null: 2>&1)" = 0 ]
}

poll 30 find_window || fail "no window appeared"
poll 30 drawn || fail "no frame was drawn"
for key in "$@"; do
    xdotool windowfocus --sync "$window" key "$key"
done
poll 30 steady || fail "the picture did not settle"
