#!/bin/bash
# A bitmap of a kind other programs write shows the same colours as the
# plain 24-bit file it was made from: ImageMagick's default output for a
# picture with alpha (32 bits with bit fields behind a 124-byte header)
# against the sample's own 24-bit sphere map, each as the texture the first
# texture command shows.
. "$(dirname "$0")/lib.sh"

# le FILE OFFSET BYTES: the unsigned little-endian number there.
le() { od -An -t "u$3" -j "$2" -N "$3" "$1" | tr -d ' '; }

# textured_picture DIR NAME: starts the program in DIR, gives the first
# texture command (it shows textyr2.bmp) and leaves the settled picture in
# NAME.png, once it differs from the untextured one.
textured_picture() {
    start_viewer "$1"
    local main client
    main=$(main_window)
    client=$(client_window "$main")
    wait_caption "$main" >/dev/null
    settled_screenshot "$client" "$WORK/$2-plain.png"
    xdotool windowfocus --sync "$main"
    xdotool key alt+1
    for _ in $(seq 100); do
        screenshot "$client" "$WORK/$2.png"
        [ "$(difference_pixels "$WORK/$2-plain.png" "$WORK/$2.png")" -gt 0 ] && break
        sleep 0.1
    done
    [ "$(difference_pixels "$WORK/$2-plain.png" "$WORK/$2.png")" -gt 0 ] || fail "$2: the texture command shows no texture"
    settled_screenshot "$client" "$WORK/$2.png"
    expect_exit_on_escape "$main"
}

new=$(sample_dir)
convert "$SAMPLE/textyr1.bmp" -alpha set "BMP:$new/textyr2.bmp"
kind="$(le "$new/textyr2.bmp" 14 4) $(le "$new/textyr2.bmp" 28 2) $(le "$new/textyr2.bmp" 30 4)"
[ "$kind" = "124 32 3" ] || fail "ImageMagick wrote header size, bit count and compression $kind"
twin=$(sample_dir)
cp "$SAMPLE/textyr1.bmp" "$twin/textyr2.bmp"

textured_picture "$new" new
textured_picture "$twin" twin
[ "$(compare -metric AE "$WORK/new.png" "$WORK/twin.png" null: 2>&1)" = 0 ] ||
    fail "the 32-bit bitmap shows other colours than its 24-bit twin"
echo "PASS"
