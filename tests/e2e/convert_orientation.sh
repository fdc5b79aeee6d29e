#!/bin/bash
# Models whose first view the converter has to choose, made here, converted
# and shown in the real viewer: a closed sign shows the side its relief is
# on, billboards seen edge-on are turned to their face, and the options
# that set the orientation.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/lib_convert.sh"

# box X0 Y0 Z0 X1 Y1 Z1: the twelve facets of a box, facing outward.
box() {
    awk -v lo="$1 $2 $3" -v hi="$4 $5 $6" 'BEGIN {
        split(lo, l); split(hi, h)
        # Each face as four corners, counter-clockwise from outside; a corner
        # is its three coordinates as 0 (low) or 1 (high).
        n = split("001 101 111 011|000 010 110 100|100 110 111 101|000 001 011 010|010 011 111 110|000 100 101 001", faces, "|")
        for (f = 1; f <= n; f++) {
            split(faces[f], c, " ")
            for (t = 0; t < 2; t++) {
                print "facet normal 0 0 0"; print " outer loop"
                split("1 " (2 + t) " " (3 + t), pick, " ")
                for (k = 1; k <= 3; k++) {
                    corner = c[pick[k]]
                    printf "  vertex"
                    for (i = 1; i <= 3; i++) printf " %s", (substr(corner, i, 1) == "1" ? h[i] : l[i])
                    print ""
                }
                print " endloop"; print "endfacet"
            }
        }
    }'
}

# An L-shaped sign 6 x 6 and 0.06 thick lying on the printer's bed, a bar
# up its left and a foot along the bottom, with a block 0.04 high in relief
# on the bar; "down", the same sign turned over about the x axis, its
# relief underneath. Each part is closed, so the faces' area vectors cancel
# out.
sign() {
    echo "solid sign"
    if [ "$1" = up ]; then
        box 0 0 0 2 6 0.06
        box 2 0 0 6 2 0.06
        box 0.5 2.5 0.06 1.5 5.5 0.1
    else
        box 0 0 0.04 2 6 0.1
        box 2 4 0.04 6 6 0.1
        box 0.5 0.5 0 1.5 3.5 0.04
    fi
    echo "endsolid sign"
}

# lit_at FILE.png DX DY: whether the pixel DX right and DY up of the
# picture's centre is lit.
lit_at() {
    local size
    size=$(identify -format '%w %h' "$1")
    read -r width height <<<"$size"
    [ "$(convert "$1" -colorspace Gray -format "%[fx:p{$((width / 2 + $2)),$((height / 2 - $3))}>0.04]" info:)" = 1 ]
}

# Seen from the side of its relief, the sign reads as an L: its foot at the
# lower right. From the other side it would show the mirror image.
for side in up down; do
    dir=$(mktemp -d "$WORK/sign.XXXX")
    sign "$side" >"$dir/sign.stl"
    "$CONVERTER" "$dir/sign.stl" "$dir" >"$WORK/summary" 2>"$WORK/notices" ||
        fail "converting the sign: $(cat "$WORK/notices")"
    grep -q 'flat, turned to face the viewer' "$WORK/summary" || fail "the sign was not turned: $(cat "$WORK/summary")"
    show "$dir" "$dir/shown.png"
    expect_framed "$dir/shown.png" "the sign with its relief $side"
    lit_at "$dir/shown.png" 30 -40 && ! lit_at "$dir/shown.png" 30 40 ||
        fail "the sign with its relief $side shows its back: $dir/shown.png"
done

# Six quads of 1 x 1 standing one behind another along the view, facing
# the model's right (+X): from the front each is a line.
billboards() {
    for i in 0 1 2 3 4 5; do
        local z=$((i % 3))
        echo "v $i 0 $z"; echo "v $i 0 $((z + 1))"; echo "v $i 1 $((z + 1))"; echo "v $i 1 $z"
        echo "f $((4 * i + 1)) $((4 * i + 2)) $((4 * i + 3)) $((4 * i + 4))"
    done
}
dir=$(mktemp -d "$WORK/billboards.XXXX")
billboards >"$dir/billboards.obj"
"$CONVERTER" "$dir/billboards.obj" "$dir" >"$WORK/summary" 2>"$WORK/notices" ||
    fail "converting the billboards: $(cat "$WORK/notices")"
grep -q '^spinview-convert: taken as +Y up with its front toward +Z (the OBJ convention); if it lies on its side, try --up z' \
    "$WORK/notices" || fail "no line says how the billboards were taken: $(cat "$WORK/notices")"
grep -q 'nearly edge-on' "$WORK/notices" || fail "no line says the billboards were turned: $(cat "$WORK/notices")"
show "$dir" "$dir/shown.png"
expect_framed "$dir/shown.png" "the billboards"
[ "$(lit_pixels "$dir/shown.png")" -gt 10000 ] || fail "the billboards show little of their faces: $dir/shown.png"

# --front names the side to show, and is taken as it is; along the up axis
# it is refused.
"$CONVERTER" --front -x "$dir/billboards.obj" "$dir" >"$WORK/summary" 2>"$WORK/notices" ||
    fail "converting with --front: $(cat "$WORK/notices")"
grep -q '^spinview-convert: taken as +Y up with its front toward -X (--front, and the up axis of the OBJ convention)' \
    "$WORK/notices" || fail "--front is not said: $(cat "$WORK/notices")"
! grep -q 'edge-on' "$WORK/notices" || fail "the front --front gave was turned away"
status=0
"$CONVERTER" --up y --front -y "$dir/billboards.obj" "$dir" >/dev/null 2>"$WORK/notices" || status=$?
[ "$status" = 2 ] && grep -q -- '--front -y lies along --up y' "$WORK/notices" ||
    fail "--front along --up gave status $status: $(cat "$WORK/notices")"
echo "PASS"
