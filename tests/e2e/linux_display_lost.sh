#!/bin/bash
# The display gone under the running program, on an X server of the test's
# own: the program ends with a status of its own, not a signal.
. "$(dirname "$0")/lib.sh"

# expect_end WHAT: the program ends after WHAT with status 0 or 1.
expect_end() {
    wait_viewer_exit >"$WORK/status"
    local status
    status=$(cat "$WORK/status")
    [ "$status" -le 1 ] || fail "exit status $status after $1"
}

for how in server client; do
    own_display 24
    start_viewer "$(sample_dir)"
    main=$(main_window)
    wait_caption "$main" >/dev/null
    case $how in
        server) kill "$XSERVER_PID" ;;
        client) xkill -id "$main" >/dev/null ;;
    esac
    expect_end "the $how end of the connection was closed"
    kill "$XSERVER_PID" 2>/dev/null || true
    wait "$XSERVER_PID" 2>/dev/null || true
done
echo "PASS"
