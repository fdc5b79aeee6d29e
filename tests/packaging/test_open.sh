#!/bin/bash
# Installs a build into a staging folder, updates the desktop and MIME
# databases there as Debian's triggers do, and opens models the way a file
# manager does, with xdg-open: the entry is the default for every type it
# lists, a model shows with its triangles counted, an unchanged one opens
# again without converting, and a bad one shows a box and no viewer.
# Called under xvfb-run.sh as: test_open.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
here=$(dirname "$0")
set -- "$build/app/spinview" "$build/sample"
. "$here/../e2e/lib.sh"
. "$here/lib.sh"

root=$WORK/root
DESTDIR=$root cmake --install "$build" --prefix /usr >"$WORK/install.log" ||
    fail "cmake --install failed: $(tail -n 5 "$WORK/install.log")"
share=$root/usr/share
update-mime-database "$share/mime"
update-desktop-database "$share/applications"

# A user of their own, who sees the staged files before the system's.
mkdir -p "$WORK/home" "$WORK/config" "$WORK/data"
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/config XDG_CONFIG_DIRS=$WORK/config XDG_DATA_HOME=$WORK/data
export XDG_DATA_DIRS=$share:/usr/share XDG_CACHE_HOME=$WORK/cache PATH=$root/usr/bin:$PATH
unset XDG_CURRENT_DESKTOP
entry=$APP_ID.open.desktop
desktop=$share/applications/$entry
desktop-file-validate "$desktop" >"$WORK/validate.log" 2>&1 || fail "$entry: $(cat "$WORK/validate.log")"
grep -qx 'NoDisplay=true' "$desktop" || fail "$entry shows in the menu"
grep -qx 'Exec=spinview-convert --open %f' "$desktop" || fail "$entry: $(grep Exec= "$desktop")"

types=$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' ' ')
for type in model/stl model/x.stl-binary model/x.stl-ascii model/obj model/gltf-binary model/gltf+json \
    model/x-ply model/vnd.collada+xml image/x-3ds model/x-fbx model/3mf model/x-off; do
    [[ " $types " == *" $type "* ]] || fail "$entry does not list $type"
done
for type in $types; do
    default=$(xdg-mime query default "$type")
    [ "$default" = "$entry" ] || fail "the default for $type is '$default'"
done
# Our own types are known by their names' endings.
for pair in cube.off:model/x-off scan.ply:model/x-ply scene.dae:model/vnd.collada+xml rig.fbx:model/x-fbx; do
    touch "$WORK/${pair%%:*}"
    type=$(xdg-mime query filetype "$WORK/${pair%%:*}")
    [ "$type" = "${pair#*:}" ] || fail "${pair%%:*} is taken as '$type'"
done

# open FILE: xdg-open in the background, as from a file manager: no terminal.
open() {
    xdg-open "$1" </dev/null >"$WORK/open.log" 2>&1 &
    OPEN_PID=$!
}
cached_mesh() { find "$XDG_CACHE_HOME/spinview" -name man; }

# A tetrahedron.
cat >"$WORK/tetra.stl" <<'STL'
solid tetra
facet normal 0 0 0
outer loop
vertex 0 0 0
vertex 0 1 0
vertex 1 0 0
endloop
endfacet
facet normal 0 0 0
outer loop
vertex 0 0 0
vertex 0 0 1
vertex 0 1 0
endloop
endfacet
facet normal 0 0 0
outer loop
vertex 0 0 0
vertex 1 0 0
vertex 0 0 1
endloop
endfacet
facet normal 0 0 0
outer loop
vertex 1 0 0
vertex 0 1 0
vertex 0 0 1
endloop
endfacet
endsolid tetra
STL

open "$WORK/tetra.stl"
view_and_close
[ "$(face_count "$(cached_mesh)")" = 4 ] || fail "the cached mesh has $(face_count "$(cached_mesh)") triangles"
[ "$(stat -c %a "$XDG_CACHE_HOME/spinview")" = 700 ] || fail "the cache is not private"
converted=$(stat -c %i "$(cached_mesh)")

open "$WORK/tetra.stl"
view_and_close
[ "$(stat -c %i "$(cached_mesh)")" = "$converted" ] || fail "the unchanged model was converted again"

# Two opens at once of a model new to the cache: one converts, the other
# waits for it and finds its folder.
cp "$WORK/tetra.stl" "$WORK/twice.stl"
xdg-open "$WORK/twice.stl" </dev/null >"$WORK/first.log" 2>&1 &
first=$!
xdg-open "$WORK/twice.stl" </dev/null >"$WORK/second.log" 2>&1 &
second=$!
two_viewers() { [ "$(xdotool search --onlyvisible --name '  Triangles: ' 2>/dev/null | wc -l)" -eq 2 ]; }
eventually two_viewers || fail "not two viewers: $(cat "$WORK/first.log" "$WORK/second.log")"
[ "$(cat "$WORK/first.log" "$WORK/second.log" | grep -c '/man: 4 vertices, 4 triangles')" = 1 ] ||
    fail "not one conversion: $(cat "$WORK/first.log" "$WORK/second.log")"
[ "$(cached_mesh | wc -l)" = 2 ] || fail "the cache holds $(cached_mesh)"
for main in $(xdotool search --onlyvisible --name '  Triangles: '); do
    xdotool windowfocus --sync "$main"
    xdotool key Escape
done
wait "$first" && wait "$second" || fail "an open of the two failed: $(cat "$WORK/first.log" "$WORK/second.log")"
rm "$WORK/twice.stl"

printf 'solid broken\nfacet normal\n' >"$WORK/bad.stl"
open "$WORK/bad.stl"
# The line comes first, once the busy box, had it shown, is gone.
eventually grep -q 'bad.stl: ' "$WORK/open.log" || fail "no error line: $(cat "$WORK/open.log")"
expect_error_box
echo "PASS"
