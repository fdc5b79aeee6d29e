#!/bin/bash
# Makes the Wine prefix $WINEPREFIX ready, once: booted, with Wine drawing
# the window frames itself as Windows does, since the tests' X servers have
# no window manager to draw them, and with a font that has every letter.
#
# With SPINVIEW_WINEPREFIX_TEMPLATE naming a prefix made so, $WINEPREFIX
# becomes a fresh copy of it instead: a test calls this once at its start,
# and tests in prefixes of their own can run side by side, each with its own
# Wine server. The copy's files are hard links to the template's, but for
# the registry, which Wine rewrites in place.
set -euo pipefail
: "${WINEPREFIX:?the Wine prefix to prepare}"
export WINEDEBUG=${WINEDEBUG:--all}
if [ -n "${SPINVIEW_WINEPREFIX_TEMPLATE:-}" ]; then
    rm -rf "$WINEPREFIX"
    mkdir -p "$(dirname "$WINEPREFIX")"
    cp -al "$SPINVIEW_WINEPREFIX_TEMPLATE" "$WINEPREFIX"
    cp --remove-destination "$SPINVIEW_WINEPREFIX_TEMPLATE"/*.reg "$WINEPREFIX"/
    exit 0
fi
# Stamped with this script's own checksum and Wine's version, so that a
# changed setting reaches prefixes made before, and a new Wine updates the
# prefix here rather than in the copies.
stamp="$WINEPREFIX/.spinview-$({ cat "${BASH_SOURCE[0]}"; wine --version 2>/dev/null; } | md5sum | cut -c1-12)"
[ -f "$stamp" ] && exit 0
mkdir -p "$WINEPREFIX"
# No Mono or Gecko: nothing here needs them, and they cannot be fetched.
WINEDLLOVERRIDES="mscoree,mshtml=" wineboot --init >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
# Wine's own Tahoma cuts Cyrillic letters off the end of menu items, as
# in "текстуры"; DejaVu Sans draws the captions whole, as Windows does.
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Tahoma /d 'DejaVu Sans' /f >/dev/null 2>&1
wineserver --wait
rm -f "$WINEPREFIX"/.spinview-*
touch "$stamp"
