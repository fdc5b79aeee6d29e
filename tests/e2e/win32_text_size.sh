#!/bin/bash
# With a larger system text size the client area grows in proportion: at
# 120 dots per inch the text is 16 pixels high instead of 13.
. "$(dirname "$0")/lib.sh"

set_dpi() {
    wineserver -k 2>/dev/null || true
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    wineserver -w
}
# The prefix is shared: it gets its standard size back whatever happens.
trap 'set_dpi 96; cleanup' EXIT
set_dpi 120

start_on_sample
size="$(window_width "$client")x$(window_height "$client")"
[ "$size" = 778x534 ] || fail "client area is $size at 120 dpi, not 778x534"
echo "PASS"
