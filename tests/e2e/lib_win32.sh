# The end-to-end library for spinview.exe: the program runs under Wine on
# the private X server. Sourced after lib.sh; test scripts are called as
# test_x.sh or win32_x.sh SPINVIEW.EXE SAMPLE_DIR with WINEPREFIX set.
"$(dirname "${BASH_SOURCE[0]}")/../wine-prefix.sh"
export WINEDEBUG=${WINEDEBUG:--all}

# The window ids belong to the Wine process, which runs the program itself.
start_viewer() {
    (cd "$1" && exec wine "${2:-$SPINVIEW}") >"$WORK/viewer.log" 2>&1 &
    VIEWER_PID=$!
}

cleanup() {
    [ -n "$VIEWER_PID" ] && kill "$VIEWER_PID" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    rm -rf "$WORK"
}

# Starts the program on one large triangle facing the viewer: filled it
# lights many pixels, outlined or turned edge-on few. Sets MAIN, CLIENT
# and FILLED, the lit pixels of the first frames.
start_on_big_triangle() {
    local dir
    dir=$(sample_dir textyr1.bmp textyr2.bmp)
    printf '3\n0 -3 -2\n0 3 -2\n0 0 3\n1\n0 1 2\n' >"$dir/man"
    start_viewer "$dir"
    MAIN=$(main_window)
    CLIENT=$(client_window "$MAIN")
    wait_caption "$MAIN" >/dev/null
    wait_drawn "$CLIENT"
    snapshot filled
    FILLED=$(lit_pixels "$WORK/filled.png")
    [ "$FILLED" -gt 10000 ] || fail "only $FILLED lit pixels for the triangle"
}

# snapshot NAME [BEFORE]: the client area once it has settled, in
# $WORK/NAME.png; with BEFORE, once it has changed from $WORK/BEFORE.png.
snapshot() { shot_of "$CLIENT" "$@"; }
