#!/bin/bash
# The real program under valgrind on bitmaps whose headers lie about their
# pixels: the upload reads inside the GL driver, where only valgrind sees
# a read past our buffer. Called as: test_hostile_bitmaps.sh SPINVIEW
# SAMPLE_DIR CASE, one case of those at the end per run, since each takes
# the program's slow start-up under valgrind and they can run side by side.
. "$(dirname "$0")/lib.sh"
CASE=${3:?usage: test_hostile_bitmaps.sh SPINVIEW SAMPLE_DIR lying|odd|oversized}

# le32 VALUE: four little-endian bytes, as printf escapes.
le32() {
    local v=$(($1 & 0xffffffff))
    printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((v & 255)) $((v >> 8 & 255)) $((v >> 16 & 255)) $((v >> 24))
}

# bitmap FILE WIDTH HEIGHT AREA_BYTES [BITS]: the two headers, then a pixel
# area of the given size whatever the header claims.
bitmap() {
    local bits=${5:-24}
    {
        printf "BM$(le32 $((54 + $4)))\\0\\0\\0\\0$(le32 54)"
        printf "$(le32 40)$(le32 "$2")$(le32 "$3")\\x01\\0\\x$(printf %02x "$bits")\\0"
        head -c 24 /dev/zero
        head -c "$4" /dev/zero | tr '\0' '\200'
    } >"$1"
}

# A small mesh keeps frames quick under valgrind.
tetrahedron() {
    printf '4\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n4\n0 2 1\n0 1 3\n0 3 2\n1 2 3\n' >"$1/man"
}

SUPPRESSIONS=$(cd "$(dirname "$0")/.." && pwd)/valgrind.supp
cat >"$WORK/valgrind-spinview" <<WRAPPER
#!/bin/sh
exec valgrind --error-exitcode=99 --child-silent-after-fork=yes \
    --suppressions="$SUPPRESSIONS" --log-file="$WORK/valgrind.log" "$SPINVIEW"
WRAPPER
chmod +x "$WORK/valgrind-spinview"

# run_case NAME: runs the program on the folder NAME made beforehand, lets
# it draw a few frames, ends it with Escape and takes valgrind's verdict.
run_case() {
    local dir=$WORK/$1
    start_viewer "$dir" "$WORK/valgrind-spinview"
    # Start-up under valgrind takes far longer than main_window waits.
    for _ in $(seq 240); do
        [ -n "$(viewer_windows)" ] && break
        viewer_running || {
            tail -n 40 "$WORK/valgrind.log" "$WORK/viewer.log" >&2
            fail "$1: the program ended at start-up"
        }
        sleep 0.5
    done
    local main client
    main=$(main_window)
    client=$(client_window "$main")
    # The first frames under valgrind take seconds each.
    local frames=0
    for _ in $(seq 60); do
        screenshot "$client" "$WORK/$1.png"
        [ "$(lit_pixels "$WORK/$1.png")" -gt 0 ] && frames=$((frames + 1))
        [ $frames -ge 3 ] && break
        sleep 1
    done
    [ $frames -ge 3 ] || fail "$1: the mesh was not drawn"
    xdotool windowfocus --sync "$main"
    xdotool key Escape
    for _ in $(seq 120); do
        viewer_running || break
        sleep 0.5
    done
    viewer_running && fail "$1: Escape did not end the program"
    local status=0
    wait "$VIEWER_PID" || status=$?
    VIEWER_PID=
    [ "$status" -eq 0 ] && grep -q "ERROR SUMMARY: 0 errors" "$WORK/valgrind.log" || {
        cat "$WORK/valgrind.log" >&2
        fail "$1: valgrind found errors"
    }
    echo "ok: $1"
}

mkdir "$WORK/$CASE"
case "$CASE" in
    lying)
        # Pixels cut short, and a header claiming 16384 x 16384 over 4 KiB.
        bitmap "$WORK/lying/textyr1.bmp" 64 64 1000
        bitmap "$WORK/lying/textyr2.bmp" 16384 16384 4096
        ;;
    odd)
        # Widths whose rows are padded, each with exactly its padded rows:
        # one taken as it stands, and one decoded into rows of its own
        # (ImageMagick's 32-bit output with bit fields).
        bitmap "$WORK/odd/textyr1.bmp" 5 3 48
        convert -size 7x5 gradient:red-blue -alpha set "BMP:$WORK/odd/textyr2.bmp"
        ;;
    oversized)
        # Beyond the driver's size limit though backed by its pixels; and a
        # size whose byte count overflows 32 bits.
        bitmap "$WORK/oversized/textyr1.bmp" 32768 1 98304
        bitmap "$WORK/oversized/textyr2.bmp" 65536 21846 4096
        ;;
    *) fail "unknown case '$CASE'" ;;
esac
tetrahedron "$WORK/$CASE"
run_case "$CASE"
echo "PASS"
