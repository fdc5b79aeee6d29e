# Shared by the install and package tests.

APP_ID=org.example.spinview
ICON_SIZES=(16 22 24 32 48 64 128 256 512)

# installed_files WITH_CONVERTER: the files of an installation on Linux,
# relative to its prefix, one a line, sorted.
installed_files() {
    local size
    {
        echo bin/spinview
        echo share/man/man1/spinview.1.gz
        if [ "$1" = 1 ]; then
            echo bin/spinview-convert
            echo share/man/man1/spinview-convert.1.gz
            echo lib/spinview/modules/spinview-convert-assimp.so
            echo lib/spinview/modules/spinview-convert-ui.so
            echo "share/applications/$APP_ID.open.desktop"
            echo "share/mime/packages/$APP_ID.xml"
        fi
        printf 'share/spinview/sample/%s\n' man textyr1.bmp textyr2.bmp
        echo "share/applications/$APP_ID.desktop"
        echo "share/metainfo/$APP_ID.metainfo.xml"
        for size in "${ICON_SIZES[@]}"; do echo "share/icons/hicolor/${size}x$size/apps/spinview.png"; done
        echo share/icons/hicolor/scalable/apps/spinview.svg
        echo share/doc/spinview/copyright
        echo share/doc/spinview/changelog.gz
    } | LC_ALL=C sort
}

# The faces of a mesh file: the count after its vertex lines.
face_count() { awk 'NR == 1 { n = $1 } NR == n + 2 { print $1; exit }' "$1"; }

# expect_sample_shown MAIN SAMPLE_DIR: waits until the caption of a program
# started in SAMPLE_DIR counts the sample's triangles (e2e/lib.sh's helpers).
expect_sample_shown() {
    local triangles title
    triangles=$(face_count "$2/man")
    for _ in $(seq 300); do
        title=$(caption "$1")
        [[ "$title" == *"  Triangles: $triangles  "* ]] && return
        sleep 0.1
    done
    fail "caption is '$title', not the sample's $triangles triangles"
}

# A model opened in the background as the desktop opens it: OPEN_PID, its
# output in $WORK/open.log. The test defines cached_mesh, the mesh file the
# cache holds for it.
visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }
shown() { [ -n "$(visible "$1")" ]; }
open_ended() { ! kill -0 "$OPEN_PID" 2>/dev/null; }
# expect_open_status -eq|-ne: the open's status, once it has ended, compared
# so with 0.
expect_open_status() {
    local status=0
    eventually open_ended || fail "the open is still running: $(cat "$WORK/open.log")"
    wait "$OPEN_PID" || status=$?
    [ "$status" "$1" 0 ] || fail "the open's status is $status: $(cat "$WORK/open.log")"
}
# view_and_close: waits for the viewer to show the cached model, closes it;
# the open then succeeds.
view_and_close() {
    local main
    eventually shown '  Triangles: ' || fail "no viewer window: $(cat "$WORK/open.log")"
    main=$(visible '  Triangles: ')
    [[ "$(caption "$main")" == *"  Triangles: $(face_count "$(cached_mesh)")  "* ]] ||
        fail "the caption is '$(caption "$main")'"
    xdotool windowfocus --sync "$main"
    xdotool key Escape
    expect_open_status -eq
}
# expect_error_box: the open of a bad model shows a box titled after the
# converter, and no viewer before or after it is answered; the open fails.
expect_error_box() {
    local box
    eventually shown '^spinview-convert$' || fail "no box: $(cat "$WORK/open.log")"
    box=$(visible '^spinview-convert$')
    shown '  Triangles: ' && fail "a viewer opened for a bad model"
    close_box "$box"
    expect_open_status -ne
    ! shown '  Triangles: ' || fail "a viewer opened for a bad model"
}
