#!/bin/bash
# fresh_system.sh SOURCE_DIR: the README's run command as a new user meets
# it, as root on a minimal Debian 12 system (debootstrap's minbase variant:
# no compiler, no sudo, no locale) with a copy of the sources. It must
# install what it needs, build, and report a screenshot of the lit sample;
# the converter built there must then convert a small model, and a plain
# CMake configure must get by without the test packages.
#
# The pristine system is made once and kept as a tarball in
# $SPINVIEW_FRESH_CACHE (default /var/cache/spinview-tests), with the
# packages downloaded for it: a later run unpacks it and takes the packages
# from there and from the host's own apt cache.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 SOURCE_DIR" >&2; exit 2; }
source_dir=$(realpath "$1")
cache=${SPINVIEW_FRESH_CACHE:-/var/cache/spinview-tests}
suite=bookworm
tarball=$cache/$suite-minbase.tar
debs=$cache/debs
# The skip status CMake registers for this test.
skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "chroot needs root"
command -v debootstrap >/dev/null || skip "debootstrap is not installed"

mkdir -p "$debs"
run=$(mktemp -d "$cache/run.XXXXXX")
echo $$ >"$run/owner"
root=$run/root
inside=
cleanup() {
    # Killing the namespace's first process ends every process in it, and
    # its mounts with them.
    if [ -n "$inside" ]; then
        kill -KILL "$inside" 2>/dev/null || true
        wait "$inside" 2>/dev/null || true
    fi
    if grep -qF " $run/" /proc/self/mounts; then umount -R -l "$root" 2>/dev/null || true; fi
    rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The host's Debian mirror, from its apt sources in either format.
mirror() {
    local uri=
    if [ -f /etc/apt/sources.list ]; then
        uri=$(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' \
            /etc/apt/sources.list)
    fi
    if [ -z "$uri" ]; then
        uri=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk -v suite="$suite" '
            BEGIN { RS = ""; FS = "\n" }
            {
                types = suites = uri = ""
                for (i = 1; i <= NF; i++) {
                    if ($i ~ /^Types:/) types = " " substr($i, 7) " "
                    else if ($i ~ /^Suites:/) suites = " " substr($i, 8) " "
                    else if ($i ~ /^URIs:/) { split(substr($i, 6), first, " "); uri = first[1] }
                }
                if (types ~ / deb / && suites ~ (" " suite " ") && uri != "") { print uri; exit }
            }')
    fi
    echo "${uri:-http://deb.debian.org/debian}"
}

# link_debs FROM TO: the package files of FROM into TO, as hard links where
# the two share a file system; files TO has are kept.
link_debs() {
    local files=("$1"/*.deb)
    [ -e "${files[0]}" ] || return 0
    cp -ln "${files[@]}" "$2"/ 2>/dev/null || cp -n "${files[@]}" "$2"/
}

# The pristine system, made by one run while the others wait for it.
make_pristine() {
    local made
    made=$(mktemp -d "$cache/make.XXXXXX")
    echo $$ >"$made/owner"
    if ! debootstrap --variant=minbase --cache-dir="$debs" "$suite" "$made/root" "$(mirror)" >"$made/log" 2>&1; then
        tail -n 20 "$made/log"
        rm -rf "$made"
        fail "debootstrap could not make the system"
    fi
    rm -f "$made/root/var/cache/apt/archives/"*.deb
    tar -C "$made/root" -cf "$made/root.tar" . && mv "$made/root.tar" "$tarball"
    rm -rf "$made"
}
(
    flock 9
    [ -f "$tarball" ] || make_pristine
    # Runs killed before their clean-up, and what they were making.
    for old in "$cache"/run.* "$cache"/make.*; do
        if [ -f "$old/owner" ] && ! kill -0 "$(cat "$old/owner")" 2>/dev/null; then rm -rf "$old"; fi
    done
) 9>"$cache/lock"
[ -f "$tarball" ] || fail "no pristine system in $tarball"

mkdir "$root"
tar -C "$root" -xf "$tarball"
# The system is thrown away after the run: dpkg need not sync each file.
echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/spinview-test"
link_debs /var/cache/apt/archives "$root/var/cache/apt/archives"
link_debs "$debs" "$root/var/cache/apt/archives"
# The checkout as a user has it: the sources, not this machine's builds.
mkdir "$root/root/spinview"
tar -C "$source_dir" --exclude='./build*' --exclude=./out --exclude=./.git -cf - . | tar -C "$root/root/spinview" -xf -
# A small closed model: an octahedron, its faces wound outward.
cat >"$root/root/octahedron.obj" <<'EOF'
v 1 0 0
v -1 0 0
v 0 1 0
v 0 -1 0
v 0 0 1
v 0 0 -1
f 1 3 5
f 3 2 5
f 2 4 5
f 4 1 5
f 3 1 6
f 2 3 6
f 4 2 6
f 1 4 6
EOF

# In a mount and process namespace of its own, which takes the mounts and
# every process started there (Xvfb among them) with it when the run ends.
# Each step's output goes to a log of its own, shown when it fails. In the
# background, so that a signal to this script ends it at once, and killed
# with this script, should that be killed outright.
setpriv --pdeathsig KILL unshare --mount --propagation private --pid --fork --kill-child bash -euo pipefail -c '
    root=$1
    mount -t proc proc "$root/proc"
    mount -t sysfs sysfs "$root/sys"
    mount --bind /dev "$root/dev"
    mount --bind /dev/pts "$root/dev/pts"
    mount -t tmpfs shm "$root/dev/shm"
    # step LOG COMMAND: in the checkout, as root, with no locale: what a
    # new system has.
    step() {
        chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
            /bin/bash -c "cd /root/spinview && $2" >"$root/../$1" 2>&1 && return
        echo "FAIL: $2"
        tail -n 30 "$root/../$1"
        exit 1
    }
    step run.log scripts/run.sh
    step convert.log "build/app/spinview-convert /root/octahedron.obj /root/octahedron"
    step configure.log "cmake -S . -B build-plain"
 ' fresh_system "$root" &
inside=$!
status=0
wait "$inside" || status=$?
inside=
[ "$status" -eq 0 ] || exit 1

# The run command's last line names the screenshot, inside the system.
shot=$(sed -n 's/^No display: .* saved to \(\/.*\.png\)$/\1/p' "$run/run.log")
[ -n "$shot" ] && [ -f "$root$shot" ] || fail "scripts/run.sh reported no screenshot: $(tail -n 3 "$run/run.log")"
# The lit figure on black, below the menu bar: a small part of the picture
# lit, brightly, in many shades. A black window, a blank one or a flat
# silhouette fails.
picture() { convert "$root$shot" -crop +0+24 +repage -colorspace Gray "$@" info:; }
lit=$(picture -threshold 15% -format '%[fx:mean]')
brightest=$(picture -format '%[fx:maxima]')
shades=$(picture -fx 'p > 0.15 ? p : 0' -format '%k')
awk -v lit="$lit" -v brightest="$brightest" -v shades="$shades" \
    'BEGIN { exit !(lit > 0.01 && lit < 0.5 && brightest > 0.5 && shades >= 32) }' ||
    fail "the screenshot $shot does not show the lit sample: lit $lit, brightest $brightest, $shades shades"

man=$root/root/octahedron/man
[ -f "$man" ] || fail "the converter wrote no mesh: $(cat "$run/convert.log")"
[ "$(sed -n '1p;8p' "$man" | tr '\n' ' ')" = "6 8 " ] || fail "the octahedron's mesh is not 6 vertices and 8 faces"
[ -f "$root/root/octahedron/textyr1.bmp" ] && [ -f "$root/root/octahedron/textyr2.bmp" ] ||
    fail "the converter wrote no texture bitmaps"
grep -q "Tests and benchmarks are left out" "$run/configure.log" ||
    fail "a plain configure did not leave the tests out: $(tail -n 5 "$run/configure.log")"

# What this run downloaded, for the next.
for deb in "$root"/var/cache/apt/archives/*.deb; do
    [ -e "/var/cache/apt/archives/${deb##*/}" ] || cp -ln "$deb" "$debs"/ 2>/dev/null || cp -n "$deb" "$debs"/
done
echo "PASS"
