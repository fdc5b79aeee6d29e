#!/bin/bash
# A start-up error: one box with the program's title, then the window runs on.
. "$(dirname "$0")/lib.sh"

# expect_box DIR PROGRAM TITLE TEXT
expect_box() {
    start_viewer "$1" "$2"
    local box
    box=$(message_box)
    [ "$(box_title "$box")" = "$3" ] || fail "box title is '$(box_title "$box")', not '$3'"
    local text
    text=$(box_text "$box")
    case "$text" in *"$4"*) ;; *) fail "box text is '$text', not '$4'" ;; esac
    close_box "$box"
    local main
    main=$(main_window)
    eventually later_frame_or_box "$main" || true
    viewer_running || fail "the program stopped after the box"
    [ -z "$(message_box_if_any)" ] || fail "a second box appeared"
    # Frames run on after the box and keep rewriting the caption: the rate
    # is that of a later frame, not the first one's, 1000 over the uptime in ms.
    local title
    title=$(caption "$main")
    [[ "$title" =~ ^"3D Prog by Tarquent ("[^\)]+")  Triangles: 0  Fps: "\ *[1-9][0-9]*\.[0-9]{4}$ ]] ||
        fail "caption after the box is '$title'"
    settled_screenshot "$(client_window "$main")" "$WORK/after.png"
    [ "$(lit_pixels "$WORK/after.png")" -eq 0 ] || fail "the empty scene is not black"
    kill "$VIEWER_PID"
    wait "$VIEWER_PID" 2>/dev/null || true
    VIEWER_PID=
}

# later_frame_or_box MAIN: whether frames run on after the box and the
# caption shows a later frame's rate, or a second box holds them up, or the
# program has ended.
later_frame_or_box() {
    [[ "$(caption "$1")" =~ "Fps: "\ *[1-9] ]] || [ -n "$(message_box_if_any)" ] || viewer_ended
}

message_box_if_any() {
    local w
    for w in $(viewer_windows); do [ "$(window_width "$w")" -lt 600 ] && echo "$w"; done
    true
}

expect_box "$(sample_dir textyr1.bmp textyr2.bmp)" "$SPINVIEW" spinview "File not found."

malformed=$(sample_dir)
printf '3\n0 0,5 0\n1 0 0\n0 1 0\n1\n0 1 2\n' >"$malformed/man"
expect_box "$malformed" "$SPINVIEW" spinview "Invalid numeric input."

# The title comes from the program file's name.
cp "$SPINVIEW" "$WORK/SpinVIEW.Bin"
expect_box "$(mktemp -d "$WORK/empty.XXXX")" "$WORK/SpinVIEW.Bin" Spinview "File not found."
echo "PASS"
