#!/bin/bash
# Under IceWM, which honours the window's hints: no close, no resizing.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/lib_window_manager.sh"
HONOURS_CLOSE=1 check_managed_window icewm
echo "PASS"
