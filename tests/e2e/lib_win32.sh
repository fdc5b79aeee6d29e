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
