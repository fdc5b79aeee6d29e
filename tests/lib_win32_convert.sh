# The Windows converter's tests under Wine, sourced by win32_convert_*.sh,
# which are called as SCRIPT CONVERTER.EXE NATIVE_CONVERTER and read
# Debian's assimp-testmodels. Each runs in its own Wine prefix (WINEPREFIX).
set -uo pipefail
WINDOWS=$(realpath "$1")
NATIVE=$(realpath "$2")
MODELS=${SPINVIEW_TEST_MODELS:-/usr/share/assimp/models}
# Wine turns Unix file names into Windows ones through the locale's
# character set: UTF-8 names are found under UTF-8 only.
export LC_ALL=C.UTF-8 WINEDEBUG=${WINEDEBUG:--all}
WORK=$(mktemp -d)
trap 'wineserver -k 2>/dev/null; rm -rf "$WORK"' EXIT
"$(dirname "${BASH_SOURCE[0]}")/wine-prefix.sh" || exit 1

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
[ -d "$MODELS" ] || fail "no test models in $MODELS: install the package assimp-testmodels"
[ -x "$NATIVE" ] || fail "no native converter at $NATIVE"

# windows ARG...: runs the Windows converter in $WORK, its status echoed,
# its output in $WORK/out and $WORK/err.
windows() {
    local status=0
    (cd "$WORK" && wine "$WINDOWS" "$@" >"$WORK/out" 2>"$WORK/err") || status=$?
    echo "$status"
}

# native ARG...: the same with the native converter, into $WORK/out.native
# and $WORK/err.native.
native() {
    local status=0
    (cd "$WORK" && "$NATIVE" "$@" >"$WORK/out.native" 2>"$WORK/err.native") || status=$?
    echo "$status"
}

# The lines as Linux words them: a folder joined to a file name with the
# system's own separator.
as_linux() { tr '\\' / <"$1"; }
