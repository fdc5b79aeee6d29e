#!/bin/bash
# Under Openbox, which offers a close whatever a window asks.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/lib_window_manager.sh"
check_managed_window openbox --sm-disable
echo "PASS"
