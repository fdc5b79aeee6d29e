#!/bin/bash
# Builds assimp and meshoptimizer for MinGW-w64, with what they need, from
# Debian's source packages of the versions the Linux build links, as static
# libraries in a prefix cached outside the clone, and prints that prefix.
# The prefix is named after those versions, the toolchain's and a digest of
# this recipe, so a warm cache costs a few queries; a cold one adds a
# deb-src entry beside the machine's own and builds with every processor.
#   scripts/mingw-deps.sh            # -> /var/cache/spinview-mingw/KEY
# SPINVIEW_MINGW_CACHE overrides the cache folder, SPINVIEW_MINGW_JOBS the
# processors used.
set -euo pipefail

SPINVIEW_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
CACHE_ROOT=${SPINVIEW_MINGW_CACHE:-/var/cache/spinview-mingw}
JOBS=${SPINVIEW_MINGW_JOBS:-$(nproc)}
TRIPLET=x86_64-w64-mingw32
TOOLCHAIN=$SPINVIEW_ROOT/cmake/mingw-w64.cmake
SOURCES_FILE=/etc/apt/sources.list.d/spinview-mingw-src.sources
# Debian builds with -O2, as here; its hardening flags are left out, as
# on PE they need libssp, a DLL or another static library.
BUILD_FLAGS="-O2"

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# The records of the header-only packages, which need not be installed: in
# one query, as each costs a second or more.
APT_RECORDS=$(apt-cache show --no-all-versions libutfcpp-dev libstb-dev 2>/dev/null || true)

# source_of PACKAGE: "SOURCE VERSION" of the installed binary package, or of
# the one apt would install; a rebuilt binary (+bN) keeps its source's.
source_of() {
    local line
    line=$({ dpkg-query -W -f='${db:Status-Abbrev}|${source:Package}|${source:Version}\n' "$1" 2>/dev/null || true; } |
        awk -F'|' '$1 ~ /^ii/ {print $2, $3}')
    if [ -z "$line" ]; then
        line=$(awk -v RS= -v FS='\n' -v package="$1" '
            {
                name = source = version = srcversion = ""
                for (i = 1; i <= NF; i++) {
                    split($i, field, " ")
                    if (field[1] == "Package:") name = source = field[2]
                    else if (field[1] == "Version:") version = field[2]
                    else if (field[1] == "Source:") {source = field[2]; srcversion = field[3]; gsub(/[()]/, "", srcversion)}
                }
                if (name == package) {print source, (srcversion != "" ? srcversion : version); exit}
            }' <<<"$APT_RECORDS")
    fi
    [ -n "$line" ] || { echo "mingw-deps.sh: no version of $1 is known to dpkg or apt" >&2; exit 1; }
    echo "$line"
}

# The Linux build's libraries, and what Debian built them with.
assimp=$(source_of libassimp-dev)
meshopt=$(source_of libmeshoptimizer-dev)
draco=$(source_of libdraco-dev)
minizip=$(source_of libminizip-dev)
# Header-only, taken from the binary packages: their headers are the sources.
utfcpp=$(source_of libutfcpp-dev)
stb=$(source_of libstb-dev)
ASSIMP_SRC=${assimp% *} ASSIMP_VERSION=${assimp#* }
MESHOPT_SRC=${meshopt% *} MESHOPT_VERSION=${meshopt#* }
DRACO_SRC=${draco% *} DRACO_VERSION=${draco#* }
MINIZIP_SRC=${minizip% *} MINIZIP_VERSION=${minizip#* }
UTFCPP_VERSION=${utfcpp#* } STB_VERSION=${stb#* }
GCC_VERSION=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
RUNTIME_VERSION=$(dpkg-query -W -f='${Version}' mingw-w64-x86-64-dev)
ZLIB_VERSION=$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev)

recipe_digest=$(
    { echo "$DRACO_VERSION $MINIZIP_VERSION $UTFCPP_VERSION $STB_VERSION $RUNTIME_VERSION $ZLIB_VERSION"
      cat "${BASH_SOURCE[0]}" "$TOOLCHAIN"; } | sha256sum | cut -c1-12)
KEY=assimp-${ASSIMP_VERSION}_meshoptimizer-${MESHOPT_VERSION}_gcc-${GCC_VERSION}_${recipe_digest}
PREFIX=$CACHE_ROOT/$KEY

if [ -d "$PREFIX" ]; then
    echo "$PREFIX"
    exit 0
fi

[ -d "$CACHE_ROOT" ] || { as_root mkdir -p "$CACHE_ROOT" && as_root chown "$(id -u):$(id -g)" "$CACHE_ROOT"; }
# One build at a time; a second caller waits and then finds the prefix.
exec 9>"$CACHE_ROOT/.lock"
flock 9
if [ -d "$PREFIX" ]; then
    echo "$PREFIX"
    exit 0
fi
# Under the lock, any build folder is what a killed run left.
rm -rf "$CACHE_ROOT"/.build.*

WORK=$(mktemp -d "$CACHE_ROOT/.build.XXXXXX")
LOG=$WORK/build.log
on_exit() {
    local status=$?
    if [ $status -ne 0 ] && [ -f "$LOG" ]; then
        tail -n 40 "$LOG" >&2
        echo "mingw-deps.sh: the build failed (status $status)" >&2
    fi
    rm -rf "$WORK"
}
trap on_exit EXIT
# apt fetches as its own user, which must reach the folder.
chmod 755 "$WORK"
STAGE=$WORK/prefix
echo "Building assimp $ASSIMP_VERSION and meshoptimizer $MESHOPT_VERSION for MinGW-w64 into $PREFIX" >&2

# Prints a deb-src stanza for each of the machine's deb entries of this
# release (bookworm, bookworm-updates, bookworm-security, ...), in deb822,
# with the same keys: the sources come from where the binaries come from.
source_stanzas() {
    local codename
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    shopt -s nullglob
    local file deb822=(/etc/apt/sources.list.d/*.sources) oneline=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list)
    shopt -u nullglob
    {
        for file in "${deb822[@]}"; do cat "$file"; echo; done | awk -v RS= -v FS='\n' '
            {
                types = uris = suites = comps = key = ""; enabled = 1
                for (i = 1; i <= NF; i++) {
                    if ($i ~ /^#/) continue
                    split($i, kv, /:[ \t]*/); name = tolower(kv[1]); value = substr($i, length(kv[1]) + 2)
                    sub(/^[ \t]+/, "", value)
                    if (name == "types") types = value; else if (name == "uris") uris = value
                    else if (name == "suites") suites = value; else if (name == "components") comps = value
                    else if (name == "signed-by") key = value; else if (name == "enabled" && value == "no") enabled = 0
                }
                if (enabled && (" " types " ") ~ / deb /) print uris "|" suites "|" comps "|" key
            }'
        { cat "${oneline[@]}" 2>/dev/null || true; } | awk '
            $1 == "deb" {
                key = ""; i = 2
                if ($2 ~ /^\[/) {
                    for (; i <= NF; i++) {
                        if ($i ~ /^\[?signed-by=/) {key = $i; sub(/^\[?signed-by=/, "", key); sub(/\]$/, "", key)}
                        if ($i ~ /\]$/) {i++; break}
                    }
                }
                comps = ""; for (j = i + 2; j <= NF; j++) comps = comps (comps == "" ? "" : " ") $j
                print $i "|" $(i + 1) "|" comps "|" key
            }'
    } | awk -F'|' -v codename="$codename" '
        {
            n = split($2, list, /[ \t]+/); suites = ""
            for (i = 1; i <= n; i++)
                if (list[i] == codename || index(list[i], codename "-") == 1) suites = suites (suites == "" ? "" : " ") list[i]
            if (suites == "") next
            print "Types: deb-src"; print "URIs: " $1; print "Suites: " suites; print "Components: " $3
            if ($4 != "") print "Signed-By: " $4
            print ""
        }'
}

fetch_sources() {
    local stanzas
    stanzas=$(source_stanzas)
    [ -n "$stanzas" ] || { echo "mingw-deps.sh: no Debian deb entry for this release in /etc/apt" >&2; exit 1; }
    if ! [ -f "$SOURCES_FILE" ] || [ "$(cat "$SOURCES_FILE")" != "$stanzas" ]; then
        printf '%s\n' "$stanzas" | as_root tee "$SOURCES_FILE.tmp" >/dev/null
        as_root mv "$SOURCES_FILE.tmp" "$SOURCES_FILE"
    fi
    # Only our entry's indexes: the others stay as they are. Another apt
    # at work is waited for.
    as_root apt-get update -qq -o DPkg::Lock::Timeout=1200 -o Dir::Etc::sourcelist="$SOURCES_FILE" \
        -o Dir::Etc::sourceparts=- -o APT::Get::List-Cleanup=0 >>"$LOG" 2>&1
    mkdir -p "$WORK/src"
    # apt checks each file against the signed indexes; dpkg-source then
    # unpacks and applies Debian's patches.
    (
        cd "$WORK/src"
        apt-get source -qq --download-only "$ASSIMP_SRC=$ASSIMP_VERSION" "$MESHOPT_SRC=$MESHOPT_VERSION" \
            "$DRACO_SRC=$DRACO_VERSION" "$MINIZIP_SRC=$MINIZIP_VERSION" >>"$LOG" 2>&1
        apt-get download -qq "libutfcpp-dev=$UTFCPP_VERSION" "libstb-dev=$STB_VERSION" >>"$LOG" 2>&1
        for dsc in *.dsc; do dpkg-source -x "$dsc" >>"$LOG" 2>&1; done
        for deb in *.deb; do dpkg-deb -x "$deb" headers; done
    )
}

# unpacked NAME VERSION: where dpkg-source unpacked a source package.
unpacked() {
    local upstream=${2#*:}
    echo "$WORK/src/$1-${upstream%-*}"
}

# cmake_build NAME VERSION CXX_FLAGS CMAKE_OPTION...: a static build of an
# unpacked source package, installed into the stage.
cmake_build() {
    local name=$1 flags=$3 source
    source=$(unpacked "$1" "$2")
    shift 3
    echo "  $name" >&2
    cmake -S "$source" -B "$WORK/build-$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DSPINVIEW_MINGW_DEPS="$STAGE" \
        -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="$BUILD_FLAGS" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_INSTALL_PREFIX="$STAGE" -DBUILD_SHARED_LIBS=OFF "$@" >>"$LOG" 2>&1
    cmake --build "$WORK/build-$name" -j "$JOBS" >>"$LOG" 2>&1
    cmake --install "$WORK/build-$name" >>"$LOG"
}

# minizip's own library list (Makefile.am, with iowin32 for Windows),
# compiled directly: Debian's autotools build needs autoreconf.
build_minizip() {
    local source obj=$WORK/build-minizip file
    source=$(unpacked "$MINIZIP_SRC" "$MINIZIP_VERSION")
    echo "  minizip" >&2
    mkdir -p "$obj" "$STAGE/lib/pkgconfig" "$STAGE/include/minizip"
    for file in ioapi mztools unzip zip iowin32; do
        $TRIPLET-gcc-posix $BUILD_FLAGS -c "$source/$file.c" -o "$obj/$file.o" >>"$LOG" 2>&1
    done
    $TRIPLET-ar rcs "$STAGE/lib/libminizip.a" "$obj"/*.o
    cp "$source"/{crypt,ioapi,mztools,unzip,zip,iowin32}.h "$STAGE/include/minizip/"
    cat >"$STAGE/lib/pkgconfig/minizip.pc" <<EOF
prefix=$STAGE
libdir=\${prefix}/lib
includedir=\${prefix}/include/minizip

Name: minizip
Description: Minizip zip file manipulation library
Version: ${source##*-}
Libs: -L\${libdir} -lminizip
Libs.private: -lz
Cflags: -I\${includedir}
EOF
}

build_all() {
    local headers=$WORK/src/headers/usr/include
    build_minizip
    # The decoder assimp's glTF importer calls; Debian's transcoder (glTF
    # writing, on Eigen and tinygltf) is no part of it.
    cmake_build "$DRACO_SRC" "$DRACO_VERSION" "$BUILD_FLAGS" -DDRACO_TESTS=OFF -DDRACO_TRANSCODER_SUPPORTED=OFF
    # Its -Werror meets a false bounds warning of GCC 12 on a tail copy
    # bounded by the count.
    cmake_build "$MESHOPT_SRC" "$MESHOPT_VERSION" "$BUILD_FLAGS -Wno-error=array-bounds" -DMESHOPT_BUILD_DEMO=OFF -DMESHOPT_BUILD_GLTFPACK=OFF -DMESHOPT_BUILD_SHARED_LIBS=OFF
    # Debian's options, but static and without tools and documents; minizip
    # found through pkg-config, utf8cpp and stb_image from Debian's headers.
    PKG_CONFIG_LIBDIR=$STAGE/lib/pkgconfig PKG_CONFIG_SYSROOT_DIR= \
        cmake_build "$ASSIMP_SRC" "$ASSIMP_VERSION" "$BUILD_FLAGS -DASSIMP_ENABLE_DRACO=1 -I$headers/utf8cpp -I$headers" \
        -DASSIMP_BUILD_DOCS=OFF -DASSIMP_BUILD_ASSIMP_TOOLS=OFF -DASSIMP_BUILD_SAMPLES=OFF -DASSIMP_BUILD_TESTS=OFF \
        -DASSIMP_BUILD_ZLIB=OFF -DZLIB_LIBRARY=/usr/$TRIPLET/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$TRIPLET/include \
        -DASSIMP_WARNINGS_AS_ERRORS=OFF -DCMAKE_DEBUG_POSTFIX=
    # Its targets name minizip bare, which a caller's link could not find,
    # and after zlib, which minizip needs: the archive, then zlib again.
    sed -i 's|;minizip"$|;${_IMPORT_PREFIX}/lib/libminizip.a;/usr/'"$TRIPLET"'/lib/libz.a"|' \
        "$STAGE"/lib/cmake/assimp-*/assimpTargets.cmake
    grep -q 'lib/libminizip.a;' "$STAGE"/lib/cmake/assimp-*/assimpTargets.cmake
}

started=$SECONDS
fetch_sources
build_all
cp "$LOG" "$STAGE/build.log"
# The stage's CMake and pkg-config files name the stage: point them at the
# prefix.
{ grep -rlF --include='*.cmake' --include='*.pc' "$STAGE" "$STAGE" || true; } | xargs -r sed -i "s|$STAGE|$PREFIX|g"
mv "$STAGE" "$PREFIX"
echo "Built in $((SECONDS - started)) s with $JOBS jobs" >&2
echo "$PREFIX"
