# The converter's end-to-end tests, sourced after lib.sh. Scripts are called
# as convert_x.sh SPINVIEW SAMPLE_DIR CONVERTER and read Debian's
# assimp-testmodels: real models in many formats that nobody here wrote.
CONVERTER=$(realpath "$3")
MODELS=${SPINVIEW_TEST_MODELS:-/usr/share/assimp/models}
[ -d "$MODELS" ] || fail "no test models in $MODELS: install the package assimp-testmodels"

# convert_model MODEL DIR [OPTION...]: converts a model of the collection
# into DIR; its summary is in $WORK/summary, its notices in $WORK/notices.
convert_model() {
    local model=$1 dir=$2
    shift 2
    "$CONVERTER" "$@" "$MODELS/$model" "$dir" >"$WORK/summary" 2>"$WORK/notices" ||
        fail "converting $model: $(cat "$WORK/notices")"
}

# The triangle count the converter's summary line gives.
summary_triangles() { sed -n 's/^.*: [0-9]* vertices, \([0-9]*\) triangles.*$/\1/p' "$WORK/summary"; }

# The triangle count of a viewer's caption.
caption_triangles() { sed -n 's/^.*  Triangles: \([-0-9]*\)  Fps: .*$/\1/p' <<<"$1"; }

# steady_picture CLIENT FILE.png: a screenshot once two in a row agree, as
# they do when the frames show the same scene.
steady_picture() {
    for _ in $(seq 100); do
        screenshot "$1" "$WORK/previous.png"
        screenshot "$1" "$2"
        [ "$(difference_pixels "$WORK/previous.png" "$2")" -eq 0 ] && return
    done
    fail "the picture does not settle"
}

# The triangle count of the main window's caption, once a frame has
# written it (before, the window system may show the program's name).
shown_triangles() {
    local count
    for _ in $(seq 300); do
        count=$(caption_triangles "$(caption "$1")")
        [ -n "$count" ] && echo "$count" && return
        sleep 0.1
    done
    fail "no frame has written the caption"
}

# show DIR FILE.png: starts the viewer in DIR; once its caption names the
# converter's triangle count, a steady picture of the model.
show() {
    start_viewer "$1"
    local main shown expected
    main=$(main_window)
    shown=$(shown_triangles "$main")
    expected=$(summary_triangles)
    [ "$shown" = "$expected" ] || fail "the caption shows $shown triangles, not the converter's $expected"
    steady_picture "$(client_window "$main")" "$2"
    expect_exit_on_escape "$main"
}

# expect_framed FILE.png WHAT: the lit model spans a fair part of the window
# (a quarter of its height or width) and touches none of its edges.
expect_framed() {
    local size box
    size=$(identify -format '%w %h' "$1")
    box=$(convert "$1" -colorspace Gray -threshold 4% -format '%@' info:)
    read -r width height <<<"$size"
    [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || fail "$2 shows nothing"
    local w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]} x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
    [ "$x" -gt 0 ] && [ "$y" -gt 0 ] && [ $((x + w)) -lt "$width" ] && [ $((y + h)) -lt "$height" ] ||
        fail "$2 touches the window's edge (lit box $box of ${width}x$height)"
    [ $((4 * w)) -ge "$width" ] || [ $((4 * h)) -ge "$height" ] ||
        fail "$2 covers too little of the window (lit box $box of ${width}x$height)"
}

# expect_outward MAN WHAT: every edge of the mesh file is met once in each
# direction, and the volume the faces enclose is positive.
expect_outward() {
    local verdict
    verdict=$(awk '
        NR == 1 { vertices = $1; next }
        NR <= vertices + 1 { x[NR - 2] = $1; y[NR - 2] = $2; z[NR - 2] = $3; next }
        NR == vertices + 2 { next }
        {
            a = $1; b = $2; c = $3
            edge[a " " b]++; edge[b " " c]++; edge[c " " a]++
            volume += x[a] * (y[b] * z[c] - z[b] * y[c]) - y[a] * (x[b] * z[c] - z[b] * x[c]) + z[a] * (x[b] * y[c] - y[b] * x[c])
        }
        END {
            for (e in edge) { split(e, end, " "); if (edge[e] != 1 || edge[end[2] " " end[1]] != 1) { print "open"; exit } }
            print (volume > 0 ? "outward" : "inward")
        }' "$1")
    [ "$verdict" = outward ] || fail "$2 is not a closed surface facing outward: $verdict"
}
