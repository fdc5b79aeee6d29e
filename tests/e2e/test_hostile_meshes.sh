#!/bin/bash
# Mesh files of a few bytes whose counts claim millions of records: the
# window comes up at once, frames follow briskly and the program's memory
# stays near what it takes for any small mesh.
. "$(dirname "$0")/lib.sh"

# The program takes about 100 MiB with a small mesh; what these files claim
# would take from gigabytes up.
PEAK_LIMIT_MIB=400
# A frame of a few triangles takes milliseconds, a frame of the claimed
# faces seconds.
LIVELY_FPS=5

# The rate the caption shows, without its decimals.
caption_fps() { caption "$1" | sed -n 's/.*  Fps: *\([0-9]*\)\..*/\1/p'; }
lively() { [ "$(caption_fps "$1")" -ge "$LIVELY_FPS" ] 2>/dev/null; }
peak_mib() { awk '/^VmHWM:/ { print int($2 / 1024) }' "/proc/$VIEWER_PID/status"; }

# run_case NAME TRIANGLES: starts the program on $WORK/NAME.man and checks
# the caption's triangle count, the frame rate and the peak memory.
run_case() {
    local dir main first peak
    dir=$(sample_dir textyr1.bmp textyr2.bmp)
    cp "$WORK/$1.man" "$dir/man"
    start_viewer "$dir"
    first=$(wait_window 1 100000)
    # Where half the free memory cannot hold what a count claims, loading
    # stops at that count with the start-up error box.
    if [ "$(window_width "$first")" -lt 600 ]; then
        local text
        text=$(box_text "$first")
        case "$text" in *"Out of memory."*) ;; *) fail "$1: box reads '$text'" ;; esac
        close_box "$first"
        echo "$1: out of memory on this machine"
    fi
    main=$(main_window)
    [[ "$(wait_caption "$main")" == *"  Triangles: $2  "* ]] || fail "$1: caption is '$(caption "$main")'"
    eventually 30 lively "$main" || fail "$1: frames too slow, caption '$(caption "$main")'"
    peak=$(peak_mib)
    [ "$peak" -le "$PEAK_LIMIT_MIB" ] || fail "$1: $peak MiB at the peak"
    echo "ok: $1: $(caption_fps "$main") frames a second, $peak MiB at the peak"
    expect_exit_on_escape "$main"
}

printf '357913942\n0 0 0\n' >"$WORK/vertices_claimed.man"
printf '3\n0 0 0\n1 0 0\n0 1 0\n30000000\r\n' >"$WORK/faces_claimed.man"
# Records beyond index 65535 are read, then the text ends.
{ echo 100000000; printf '0 0 0\n%.0s' $(seq 100000); } >"$WORK/vertices_beyond_the_last_index.man"
run_case vertices_claimed 0
run_case faces_claimed 30000000
run_case vertices_beyond_the_last_index 0
echo "PASS"
