# The window under a window manager: its frame centred, its size kept
# whatever the manager is asked, and the close the manager offers ending the
# program. Sourced by a test script after lib.sh, then called as
#   check_managed_window MANAGER [ARGUMENT...]
# with HONOURS_CLOSE=1 for a manager that is to offer no close at all.

managing() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# The viewer's window as the manager shows it, inside the manager's frame.
framed_window() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$VIEWER_PID" 2>/dev/null); do
        xprop -id "$w" WM_STATE 2>/dev/null | grep -q 'window state: Normal' && xprop -id "$w" _NET_FRAME_EXTENTS 2>/dev/null |
            grep -q = && { echo "$w"; return; }
    done
    return 1
}

# The frame's extents left, right, top and bottom.
extents() { xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g'; }

client_size() { echo "$(window_width "$CLIENT")x$(window_height "$CLIENT")"; }
window_size() { echo "$(window_width "$MAIN")x$(window_height "$MAIN")"; }
# Whether the client area, or the window around it and the menu bar, has
# another size than when first shown.
resized() { [ "$(client_size)" != 632x434 ] || [ "$(window_size)" != "$WINDOW_SIZE" ]; }
kept_size() { ! resized; }

check_managed_window() {
    # The manager's own files stay in the test's folder.
    export HOME=$WORK
    "$@" >"$WORK/manager.log" 2>&1 &
    MANAGER_PID=$!
    trap 'kill $MANAGER_PID 2>/dev/null; cleanup' EXIT
    eventually managing || fail "the window manager did not start"

    start_viewer "$(sample_dir)"
    eventually framed_window >/dev/null || fail "the manager shows no window of the program"
    main=$(framed_window)
    MAIN=$main
    CLIENT=$(client_window "$main")
    WINDOW_SIZE=$(window_size)
    wait_caption "$main" >/dev/null
    [ "$(client_size)" = 632x434 ] || fail "client area is $(client_size)"

    read -r left right top bottom <<<"$(extents "$main")"
    frame_x=$(($(window_x "$main") - left))
    frame_y=$(($(window_y "$main") - top))
    frame_width=$(($(window_width "$main") + left + right))
    frame_height=$(($(window_height "$main") + top + bottom))
    screen_width=$(xwininfo -root | awk '/Width:/ {print $2}')
    screen_height=$(xwininfo -root | awk '/Height:/ {print $2}')
    for offset in $((2 * frame_x + frame_width - screen_width)) $((2 * frame_y + frame_height - screen_height)); do
        [ "${offset#-}" -le 4 ] || fail "frame at $frame_x,$frame_y, ${frame_width}x$frame_height, not centred"
    done

    # A resize of the window, and a double click on the caption bar, which
    # maximises a window that allows it. A manager may carry either out for
    # a moment; the window is to end at its size.
    xdotool windowsize "$main" 900 700
    eventually 2 resized || true
    eventually "$CHANGE_SECONDS" kept_size || fail "a resize request made the window $(window_size), its client area $(client_size)"
    xdotool mousemove $((frame_x + frame_width / 2)) $((frame_y + top / 2)) click --repeat 2 1
    eventually 2 resized || true
    eventually "$CHANGE_SECONDS" kept_size || fail "a maximise gesture made the window $(window_size), its client area $(client_size)"

    xdotool windowfocus --sync "$main"
    if [ "${HONOURS_CLOSE:-0}" = 1 ]; then
        # No close button: the manager offers no close action.
        xprop -id "$main" _NET_WM_ALLOWED_ACTIONS | grep -q _NET_WM_ACTION_CLOSE && fail "the manager offers a close"
        expect_exit_on_escape "$main"
    else
        xdotool key alt+F4
        expect_clean_exit "the manager's close"
    fi
}
