# Drives the real program on the private X server that xvfb-run.sh started.
# A test script sources this file and is called as: test_x.sh SPINVIEW SAMPLE_DIR
set -euo pipefail

SPINVIEW=$(realpath "$1")
SAMPLE=$(realpath "$2")
WORK=$(mktemp -d)
VIEWER_PID=

# Upper bounds of the waits below, in seconds: the states come far sooner,
# but a loaded machine can hold them up many times over. A change that a
# faulty program never makes ends its wait sooner, for the test's own check
# to report.
WAIT_SECONDS=60
CHANGE_SECONDS=20
# Tesseract's threads only hold each other up where tests run side by side.
export OMP_THREAD_LIMIT=1

cleanup() {
    [ -n "$VIEWER_PID" ] && kill "$VIEWER_PID" 2>/dev/null || true
    [ -n "${XSERVER_PID:-}" ] && kill "$XSERVER_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [ -s "$WORK/viewer.log" ]; then
        echo "--- the program's output:" >&2
        tail -n 20 "$WORK/viewer.log" >&2
    fi
    exit 1
}

# A folder holding copies of the sample files given (default: all of them).
sample_dir() {
    local dir
    dir=$(mktemp -d "$WORK/run.XXXX")
    if [ $# -eq 0 ]; then cp "$SAMPLE"/* "$dir"/; else for f in "$@"; do cp "$SAMPLE/$f" "$dir"/; done; fi
    echo "$dir"
}

# start_viewer DIR [PROGRAM]: runs the program in DIR in the background;
# a cross build's under the emulator command in SPINVIEW_EMULATOR, whose
# process then is the program's.
start_viewer() {
    local emulator
    read -ra emulator <<<"${SPINVIEW_EMULATOR:-}"
    (cd "$1" && exec "${emulator[@]}" "${2:-$SPINVIEW}") >"$WORK/viewer.log" 2>&1 &
    VIEWER_PID=$!
}

# eventually [SECONDS] COMMAND...: true as soon as the command succeeds,
# tried every tenth of a second; false if it has not within SECONDS
# (default $WAIT_SECONDS).
eventually() {
    local seconds=$WAIT_SECONDS
    [[ "$1" =~ ^[0-9]+$ ]] && { seconds=$1; shift; }
    local deadline=$((${EPOCHREALTIME//[.,]/} + seconds * 1000000))
    until "$@"; do
        [ "${EPOCHREALTIME//[.,]/}" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

viewer_running() { kill -0 "$VIEWER_PID" 2>/dev/null; }
viewer_ended() { ! viewer_running; }

# Waits for the viewer to end; its exit status.
wait_viewer_exit() {
    local status=0
    eventually viewer_ended || fail "the program is still running"
    wait "$VIEWER_PID" || status=$?
    VIEWER_PID=
    echo "$status"
}

# expect_clean_exit WHAT: the program must end, with status 0, after WHAT.
expect_clean_exit() {
    # Not in a subshell, which could not wait for the program.
    wait_viewer_exit >"$WORK/status"
    local status
    status=$(cat "$WORK/status")
    [ "$status" -eq 0 ] || fail "exit status $status after $1"
}

# Presses Escape in the main window; the program must then end with status 0.
expect_exit_on_escape() {
    xdotool windowfocus --sync "$1"
    xdotool key Escape
    expect_clean_exit Escape
}

# The viewer's visible top-level windows, one id a line: not the client
# area, a window of its own as wide as the main window.
viewer_windows() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$VIEWER_PID" 2>/dev/null); do
        xwininfo -tree -id "$w" 2>/dev/null | grep -q '^  Parent window id: .*(the root window)' && echo "$w"
    done
    true
}

window_width() { xwininfo -id "$1" | awk '/Width:/ {print $2}'; }
window_height() { xwininfo -id "$1" | awk '/Height:/ {print $2}'; }
window_x() { xwininfo -id "$1" | awk '/Absolute upper-left X:/ {print $4}'; }
window_y() { xwininfo -id "$1" | awk '/Absolute upper-left Y:/ {print $4}'; }

# pointer_to CLIENT X Y: moves the pointer to a position in the client
# area's coordinates, which may lie outside it.
pointer_to() { xdotool mousemove -- $(($(window_x "$1") + $2)) $(($(window_y "$1") + $3)); }

# drag CLIENT X Y X Y...: presses the left button at the first position,
# moves through the others and releases it at the last.
drag() {
    local client=$1
    pointer_to "$client" "$2" "$3"
    shift 3
    xdotool mousedown 1
    while [ $# -ge 2 ]; do
        pointer_to "$client" "$1" "$2"
        shift 2
    done
    xdotool mouseup 1
}

# wait_window MIN_WIDTH MAX_WIDTH: the first visible window of the viewer
# whose width lies in the range (the main window or a message box).
wait_window() {
    local w width deadline=$((SECONDS + WAIT_SECONDS))
    while [ "$SECONDS" -lt "$deadline" ]; do
        for w in $(viewer_windows); do
            width=$(window_width "$w" 2>/dev/null) || continue
            if [ "$width" -ge "$1" ] && [ "$width" -le "$2" ]; then
                echo "$w"
                return
            fi
        done
        sleep 0.1
    done
    fail "no window $1..$2 pixels wide appeared"
}

main_window() { wait_window 600 100000; }
message_box() { wait_window 1 599; }

# The client area: the largest window inside the main window.
client_window() {
    xwininfo -tree -id "$1" | awk '/^ +0x[0-9a-f]+ / {
        for (i = 1; i <= NF; i++) if ($i ~ /^[0-9]+x[0-9]+\+/) { split($i, s, /[x+]/); area = s[1] * s[2] }
        if (area > best) { best = area; id = $1 } }
        END { print id }'
}

# start_on_sample: starts the program on a copy of the sample and sets
# main and client to its main window and its client area once they exist.
start_on_sample() {
    start_viewer "$(sample_dir)"
    main=$(main_window)
    client=$(client_window "$main")
}

# screenshot WINDOW FILE.png
screenshot() { xwd -silent -id "$1" | convert xwd:- "$2"; }

# Clock ticks of processor time the program has had, 0 once it has ended.
viewer_ticks() { sed 's/.*) //' "/proc/$VIEWER_PID/stat" 2>/dev/null | awk '{ print $12 + $13 }' || echo 0; }

# has_run TICKS: whether the program has had 3 ticks of processor time since
# it had TICKS, two frames of a large mesh and the input before them, or has
# ended.
has_run() {
    local now
    now=$(viewer_ticks)
    [ "${now:-0}" -ge $(($1 + 3)) ] || [ "${now:-0}" -eq 0 ]
}

# settled_screenshot WINDOW FILE.png: screenshots until two successive ones
# are the same, the last kept in FILE: the picture once the program has shown
# what it was given. Between the two the program must have run, since on a
# loaded machine it may get no time at all for a while, or a second must
# have passed, for a program with nothing to do, as behind a message box.
# The raw form of the picture stays beside it, in FILE.xwd.
settled_screenshot() {
    local next="$2.next.xwd" deadline=$((SECONDS + WAIT_SECONDS)) ticks
    xwd -silent -id "$1" >"$2.xwd"
    while :; do
        ticks=$(viewer_ticks)
        sleep 0.1
        eventually 1 has_run "$ticks" || true
        xwd -silent -id "$1" >"$next"
        cmp -s "$2.xwd" "$next" && break
        mv "$next" "$2.xwd"
        [ "$SECONDS" -lt "$deadline" ] || fail "the picture of window $1 did not settle"
    done
    rm -f "$next"
    convert "xwd:$2.xwd" "$2"
}

# picture_differs WINDOW BEFORE.png FILE.png: whether the window shows
# another picture than the settled screenshot BEFORE; the new one, raw, in
# FILE.xwd.
picture_differs() { xwd -silent -id "$1" >"$3.xwd" && ! cmp -s "$2.xwd" "$3.xwd"; }

# changed_screenshot WINDOW BEFORE.png FILE.png: waits for the picture to
# differ from BEFORE, a settled screenshot, then for it to settle, in FILE.
# Where no change comes, FILE shows the picture as it stayed.
changed_screenshot() {
    eventually "$CHANGE_SECONDS" picture_differs "$@" || true
    settled_screenshot "$1" "$3"
}

# shot_of WINDOW NAME [BEFORE]: the window's picture once settled, in
# $WORK/NAME.png; with BEFORE, once it has changed from $WORK/BEFORE.png.
shot_of() {
    if [ $# -ge 3 ]; then
        changed_screenshot "$1" "$WORK/$3.png" "$WORK/$2.png"
    else
        settled_screenshot "$1" "$WORK/$2.png"
    fi
}

# Pixels brighter than a dim grey in a picture.
lit_pixels() { convert "$1" -colorspace Gray -threshold 8% -format "%[fx:round(mean*w*h)]" info:; }

# Whether a window shows more than black.
drawn() { [ "$(xwd -silent -id "$1" | lit_pixels xwd:-)" -gt 0 ]; }

# wait_drawn WINDOW: waits until the window shows more than black. The
# first frames may come before the window is shown, and on a loaded machine
# it can stay black for longer than a picture takes to settle.
wait_drawn() { eventually drawn "$1" || fail "nothing was drawn in window $1"; }

# Pixels that differ between two pictures.
difference_pixels() { compare -metric AE -fuzz 5% "$1" "$2" null: 2>&1 | awk '{ printf "%d", $1 }'; }

# Fraction of differing pixels between two pictures, in percent.
difference_percent() {
    awk -v changed="$(difference_pixels "$1" "$2")" -v total="$(identify -format '%[fx:w*h]' "$1")" 'BEGIN { printf "%d", 100 * changed / total }'
}

caption() { xprop -id "$1" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'; }

# The caption the frames write, and nothing before it: the window system
# may show a name of its own until the first frame.
frame_caption() { [[ "$(caption "$1")" == *"  Triangles: "* ]]; }

# Waits for the first frame, which writes the caption; the caption.
wait_caption() {
    eventually frame_caption "$1" || fail "no frame has written the caption"
    caption "$1"
}

# The text of a message box once drawn, read off the screen as a user would.
box_text() {
    settled_screenshot "$1" "$WORK/box-drawn.png"
    convert "$WORK/box-drawn.png" -colorspace Gray -resize 300% "$WORK/box.png"
    tesseract "$WORK/box.png" - 2>/dev/null | tr -s ' \n' ' '
}

box_title() { xprop -id "$1" WM_NAME | sed -n 's/^WM_NAME([A-Z_]*) = "\(.*\)"$/\1/p'; }

# Presses OK on a message box.
close_box() {
    xdotool windowfocus --sync "$1"
    xdotool key Return
}

# menu_bar_picture MAIN FILE.png: the strip of the main window above its
# client area, where the menu bar is.
menu_bar_picture() {
    local client
    client=$(client_window "$1")
    xwd -silent -id "$1" | convert xwd:- -crop "$(window_width "$1")x$(($(window_y "$client") - $(window_y "$1")))+0+0" +repage "$2"
}

# The words of the menu bar in a picture as read by OCR, left to right, one
# "left top width height word" a line in pixels of the picture: the line
# that starts with "Wireframe" (a caption bar drawn in the window's own
# pixels may lie above it).
menu_words() {
    convert "$1" -colorspace Gray -resize 300% "$WORK/menu-ocr.png"
    tesseract "$WORK/menu-ocr.png" - -l rus+eng tsv 2>/dev/null |
        awk -F'\t' '$1 == 5 && $12 != "" { printf "%d %d %d %d %s\n", $7 / 3, $8 / 3, $9 / 3, $10 / 3, $12 }' |
        awk '$5 == "Wireframe" { line = $2 } line != "" && $2 - line < 5 && line - $2 < 5'
}

# The underlines of a menu bar picture, one "left right" a line: the dark
# strokes one pixel high, 4 or more long, with nothing right above or below,
# in the lowest row that has any (letters' descenders are shorter).
menu_underlines() {
    convert "$1" -colorspace Gray -threshold 50% -compress none pbm:- | awk '
        /^#/ || $1 == "P1" { next }
        !width { width = $1; next }
        { for (i = 1; i <= NF; i++) { dark[n % width, int(n / width)] = $i; n++ } }
        END {
            height = n / width
            for (y = 1; y < height - 1; y++) {
                for (x = 0; x < width; x = end + 1) {
                    end = x
                    if (!dark[x, y]) continue
                    while (end + 1 < width && dark[end + 1, y]) end++
                    clear = 1
                    for (i = x - 1; i <= end + 1; i++) if (dark[i, y - 1] || dark[i, y + 1]) clear = 0
                    if (clear && end - x >= 3) { if (y > lowest) { lowest = y; found = "" } found = found x " " end "\n" }
                }
            }
            printf "%s", found
        }'
}

# The main menu's commands, left to right.
MENU_CAPTIONS=("Wireframe" "Сгладить" "Текстура №1" "Текстура №2" "Вырубить текстуры" "Выход")

# click_menu MAIN CAPTION: clicks the menu command with this caption, found
# by its place on the bar, so that a misread letter does not matter.
click_menu() {
    local first=1 caption words at
    for caption in "${MENU_CAPTIONS[@]}"; do
        [ "$caption" = "$2" ] && break
        read -ra words <<<"$caption"
        first=$((first + ${#words[@]}))
    done
    [ "$caption" = "$2" ] || fail "no menu command '$2'"
    menu_bar_picture "$1" "$WORK/menu-click.png"
    at=$(menu_words "$WORK/menu-click.png" | awk -v n="$first" -v x0="$(window_x "$1")" -v y0="$(window_y "$1")" '
        NR == n { printf "%d %d\n", x0 + $1 + $3 / 2, y0 + $2 + $4 / 2 }')
    [ -n "$at" ] || fail "the menu bar shows no '$2'"
    xdotool mousemove $at click 1
}

# own_display DEPTH: starts another private X server, of DEPTH bits a pixel,
# for a test that changes it or closes it; its number in DISPLAY, its process
# in XSERVER_PID.
own_display() {
    local number
    number=$(mktemp "$WORK/display.XXXX")
    Xvfb -displayfd 5 -screen 0 "1280x1024x$1" -nolisten tcp -noreset 5>"$number" >"$WORK/xvfb.log" 2>&1 &
    XSERVER_PID=$!
    eventually test -s "$number" || fail "the test's X server did not start"
    export DISPLAY=":$(head -n1 "$number")"
}

# spinview.exe, the native Windows program, runs under Wine.
case "$SPINVIEW" in *.exe) . "$(dirname "${BASH_SOURCE[0]}")/lib_win32.sh" ;; esac
