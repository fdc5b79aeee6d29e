#!/bin/bash
# Builds the Debian package of a build and checks it without installing
# it: its fields, its Depends as dpkg-shlibdeps computed them, its files,
# and lintian's verdict. Called as: test_deb.sh BUILD_DIR VERSION WITH_CONVERTER
set -euo pipefail
build=$(realpath "$1")
version=$2
with_converter=$3
. "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(tail -n 20 "$work/cpack.log")"
deb=$work/spinview_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb"), only: $(ls "$work")"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = spinview ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Section)" = graphics ] || fail "Section is '$(field Section)'"
[[ "$(field Maintainer)" == *"<spinview@example.org>" ]] || fail "Maintainer is '$(field Maintainer)'"
[ -n "$(field Homepage)" ] || fail "no Homepage"
[ "$(field Description | wc -l)" -gt 2 ] || fail "no long description"

# Each library the programs link, with the least version its symbols need.
depends=$(field Depends)
libraries=(libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libglu1-mesa libopengl0)
[ "$with_converter" = 1 ] && libraries+=(libassimp5)
for library in "${libraries[@]}"; do
    [[ ", $depends," == *", $library"[\ ,]* || "$depends" == *"| $library"* ]] || fail "Depends lacks $library: $depends"
done
[[ "$depends" =~ libc6\ \(\>=\ [0-9.]+\) ]] || fail "Depends carries no computed versions: $depends"
[[ ", $(field Recommends)," == *", qt6-wayland,"* ]] || fail "Recommends lacks qt6-wayland: $(field Recommends)"

dpkg-deb --contents "$deb" >"$work/contents"
awk '$2 != "root/root"' "$work/contents" | grep . && fail "files not owned by root"
diff <(installed_files "$with_converter" | sed 's|^|usr/|') \
    <(awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' "$work/contents" | LC_ALL=C sort) >"$work/layout.diff" ||
    fail "packaged files differ from the layout (< missing, > extra): $(cat "$work/layout.diff")"

dpkg-deb --extract "$deb" "$work/root"
for program in "$work"/root/usr/bin/*; do
    file "$program" | grep -q ', stripped' || fail "$(basename "$program") is not stripped"
done

# Errors fail; other tags are shown.
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || fail "lintian: $(cat "$work/lintian.log")"
grep -v '^running with root privileges' "$work/lintian.log" || true
echo "PASS"
