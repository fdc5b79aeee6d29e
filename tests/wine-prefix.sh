#!/bin/bash
# Makes the Wine prefix $WINEPREFIX ready, once: booted, with Wine drawing
# the window frames itself as Windows does, since the tests' X servers have
# no window manager to draw them, and with a font that has every letter.
set -euo pipefail
: "${WINEPREFIX:?the Wine prefix to prepare}"
export WINEDEBUG=${WINEDEBUG:--all}
# Stamped with this script's own checksum, so that a changed setting
# reaches prefixes made before.
stamp="$WINEPREFIX/.spinview-$(md5sum <"${BASH_SOURCE[0]}" | cut -c1-12)"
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
