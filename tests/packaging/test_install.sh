#!/bin/bash
# Installs a build into a staging folder and checks what a user gets: the
# layout, the desktop entry, the metadata and the man pages as their own
# validators see them, and the program started the way the desktop entry
# starts it. Called under xvfb-run.sh as: test_install.sh BUILD_DIR VERSION WITH_CONVERTER
set -euo pipefail
build=$(realpath "$1")
version=$2
with_converter=$3
here=$(dirname "$0")
set -- "$build/app/spinview" "$build/sample"
. "$here/../e2e/lib.sh"
. "$here/lib.sh"

root=$WORK/root
prefix=/usr
DESTDIR=$root cmake --install "$build" --prefix "$prefix" >"$WORK/install.log" ||
    fail "cmake --install failed: $(tail -n 5 "$WORK/install.log")"
installed=$root$prefix

diff <(installed_files "$with_converter") <(cd "$installed" && find . -type f -printf '%P\n' | LC_ALL=C sort) >"$WORK/layout.diff" ||
    fail "installed files differ from the layout (< missing, > extra): $(cat "$WORK/layout.diff")"
for size in "${ICON_SIZES[@]}"; do
    actual=$(identify -format '%wx%h' "$installed/share/icons/hicolor/${size}x$size/apps/spinview.png")
    [ "$actual" = "${size}x$size" ] || fail "the ${size}x$size icon is $actual"
done

desktop=$installed/share/applications/$APP_ID.desktop
desktop-file-validate "$desktop" >"$WORK/validate.log" 2>&1 || fail "desktop entry: $(cat "$WORK/validate.log")"
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Exec)" = spinview ] || fail "Exec is '$(entry Exec)'"
[ "$(entry Path)" = "$prefix/share/spinview/sample" ] || fail "Path is '$(entry Path)'"
[ "$(entry Categories)" = "Graphics;3DGraphics;Viewer;" ] || fail "Categories are '$(entry Categories)'"
[ -f "$installed/share/icons/hicolor/scalable/apps/$(entry Icon).svg" ] || fail "no icon '$(entry Icon)' installed"

metainfo=$installed/share/metainfo/$APP_ID.metainfo.xml
appstreamcli validate --no-net --pedantic "$metainfo" >"$WORK/validate.log" 2>&1 || fail "metadata: $(cat "$WORK/validate.log")"
grep -q "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>" "$metainfo" || fail "metadata launches no $APP_ID.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metadata names no release $version"

# Man's own warnings, as Debian's checks ask for them.
for page in "$installed"/share/man/man1/*.1.gz; do
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>"$WORK/man.log" >/dev/null ||
        fail "man failed on $(basename "$page")"
    [ ! -s "$WORK/man.log" ] || fail "$(basename "$page"): $(cat "$WORK/man.log")"
    zcat "$page" | grep -q "^\.TH .*\"spinview $version\"" || fail "$(basename "$page") is not of version $version"
done
if [ "$with_converter" = 1 ]; then
    "$installed/bin/spinview-convert" --version | grep -qF "$version" || fail "spinview-convert --version does not say $version"
    # The installed program reads in a fresh start of itself.
    printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n' >"$WORK/triangle.obj"
    "$installed/bin/spinview-convert" --quiet "$WORK/triangle.obj" "$WORK/converted" >"$WORK/convert.log" 2>&1 &&
        [ -s "$WORK/converted/man" ] || fail "the installed spinview-convert: $(cat "$WORK/convert.log")"
fi

# Started as the desktop entry says: the command on the PATH, in Path.
program=$(PATH=$installed/bin command -v "$(entry Exec)") || fail "'$(entry Exec)' is not on the installed PATH"
start_viewer "$root$(entry Path)" "$program"
main=$(main_window)
expect_sample_shown "$main" "$root$(entry Path)"
expect_exit_on_escape "$main"
echo "PASS"
