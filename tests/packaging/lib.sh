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
