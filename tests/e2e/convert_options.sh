#!/bin/bash
# The converter's options, each seen where it shows: in the files written
# and in the viewer started on them.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/lib_convert.sh"

# Without images the bitmaps are the bundled sphere maps, byte for byte;
# existing ones stay, and an existing mesh is replaced.
dir=$(mktemp -d "$WORK/bundled.XXXX")
convert_model OBJ/box.obj "$dir"
cmp -s "$dir/textyr1.bmp" "$SAMPLE/textyr1.bmp" && cmp -s "$dir/textyr2.bmp" "$SAMPLE/textyr2.bmp" ||
    fail "the bitmaps written are not the bundled sphere maps"
echo mine >"$dir/textyr2.bmp"
convert_model Collada/duck.dae "$dir"
[ "$(cat "$dir/textyr2.bmp")" = mine ] || fail "an existing bitmap was replaced"
[ "$(head -n 1 "$dir/man")" -gt 8 ] || fail "the existing mesh was not replaced"
[ -z "$(find "$dir" -name '.*')" ] || fail "temporary files are left: $(ls -A "$dir")"

# A bitmap the viewer cannot open counts as missing: a link to nowhere is
# replaced by the bundled sphere map itself, not written through.
dir=$(mktemp -d "$WORK/dangling.XXXX")
ln -s "$WORK/nowhere.bmp" "$dir/textyr1.bmp"
convert_model OBJ/box.obj "$dir"
[ ! -L "$dir/textyr1.bmp" ] && cmp -s "$dir/textyr1.bmp" "$SAMPLE/textyr1.bmp" && [ ! -e "$WORK/nowhere.bmp" ] ||
    fail "the link to nowhere: $(ls -l "$dir/textyr1.bmp")"
show "$dir" "$dir/shown.png"

# Images of any size become power-of-two bitmaps the viewer takes: 512 x 512
# stays, 249 x 250 becomes 256 x 256.
dir=$(mktemp -d "$WORK/textures.XXXX")
convert_model OBJ/box.obj "$dir" --texture1 "$MODELS/3DS/test.png" --texture2 "$MODELS/OBJ/SpiderTex.jpg"
for expected in "textyr1.bmp 512 512 24" "textyr2.bmp 256 256 24"; do
    read -r name width height depth <<<"$expected"
    actual=$(identify -format '%w %h %[bit-depth]' "$dir/$name")
    [ "$actual" = "$width $height 8" ] || [ "$actual" = "$width $height $depth" ] ||
        fail "$name is $actual, not $width x $height"
done
show "$dir" "$dir/shown.png"

# Beyond what was asked: simplified, said so, and still framed.
dir=$(mktemp -d "$WORK/simplified.XXXX")
convert_model glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb "$dir" --max-vertices 20000
grep -q '^spinview-convert: simplified from 60040 vertices, [0-9]* triangles to [0-9]* vertices, .* error ' \
    "$WORK/notices" || fail "no line says how the model was simplified: $(cat "$WORK/notices")"
[ "$(head -n 1 "$dir/man")" -le 20000 ] || fail "the simplified mesh has $(head -n 1 "$dir/man") vertices"
show "$dir" "$dir/shown.png"
expect_framed "$dir/shown.png" "the simplified engine"

# --no-fit keeps the file's coordinates, and --quiet says nothing.
dir=$(mktemp -d "$WORK/unfitted.XXXX")
convert_model OBJ/box.obj "$dir" --no-fit --quiet
[ ! -s "$WORK/summary" ] && [ ! -s "$WORK/notices" ] || fail "--quiet said something"
extent=$(awk 'NR > 1 && NR <= 9 { for (i = 1; i <= 3; i++) if ($i > m) m = $i } END { print m }' "$dir/man")
[ "$extent" = 0.5 ] || fail "--no-fit moved the box to $extent"

# --view runs the viewer beside the converter, in the output folder, and
# ends with it: status 0 once the viewer quits normally.
dir=$(mktemp -d "$WORK/viewed.XXXX")
"$CONVERTER" --view "$MODELS/Collada/duck.dae" "$dir" >"$WORK/summary" 2>"$WORK/notices" &
converter=$!
for _ in $(seq 150); do
    window=$(xdotool search --onlyvisible --name "Triangles: $(summary_triangles) " 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "--view started no viewer showing the model: $(cat "$WORK/notices")"
VIEWER_PID=$(xdotool getwindowpid "$window")
[ "$(readlink "/proc/$VIEWER_PID/cwd")" = "$dir" ] || fail "the viewer runs in $(readlink "/proc/$VIEWER_PID/cwd")"
[ "$(readlink "/proc/$VIEWER_PID/exe")" = "$(dirname "$CONVERTER")/spinview" ] ||
    fail "--view started $(readlink "/proc/$VIEWER_PID/exe")"
kill -0 "$converter" 2>/dev/null || fail "the converter did not wait for the viewer"
xdotool windowfocus --sync "$window"
xdotool key Escape
status=0
wait "$converter" || status=$?
VIEWER_PID=
[ "$status" = 0 ] || fail "--view ended with status $status after the viewer quit: $(cat "$WORK/notices")"

# A viewer that cannot start or show anything fails the run, with one line
# saying how: no display, and no viewer beside the converter or on PATH.
mkdir "$WORK/alone"
cp "$CONVERTER" "$WORK/alone/"
for case in "no display|env -u DISPLAY -u WAYLAND_DISPLAY $CONVERTER|spinview: (exit status [1-9][0-9]*|ended by signal SIG[A-Z]+)" \
    "no viewer|env PATH=/nonexistent $WORK/alone/spinview-convert|spinview: cannot start: No such file or directory"; do
    IFS='|' read -r what command expected <<<"$case"
    status=0
    $command --quiet --view "$MODELS/OBJ/box.obj" "$dir" >"$WORK/summary" 2>"$WORK/notices" || status=$?
    [ "$status" = 1 ] || fail "--view with $what ended with status $status"
    grep -Eqx "spinview-convert: $expected" "$WORK/notices" ||
        fail "--view with $what did not say why: $(cat "$WORK/notices")"
done
echo "PASS"
