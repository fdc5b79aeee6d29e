#!/bin/bash
# Runs a Windows program under Wine and returns its exit status; then ends
# what the program left running in the prefix (Wine's desktop process), so
# that nothing outlives the caller's X server.
set -uo pipefail
# Wine turns Unix file names into Windows ones through the locale's
# character set: a name such as "текстура.bmp" is found under UTF-8 only.
export LC_ALL=C.UTF-8
"$(dirname "$0")/wine-prefix.sh" || exit 1
export WINEDEBUG=${WINEDEBUG:--all}
wine "$@"
status=$?
wineserver -k 2>/dev/null
exit $status
