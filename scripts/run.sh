#!/bin/bash
# Builds spinview and runs it on the bundled sample. Without a display it
# runs under a private Xvfb, saves a screenshot and prints its path.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

cd "$BUILD_DIR/sample"
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$BUILD_DIR/app/spinview"
fi

shot=$BUILD_DIR/spinview-screenshot.png
"$SPINVIEW_ROOT/tests/xvfb-run.sh" bash -c '
    "$1/app/spinview" & viewer=$!
    sleep 3
    xwd -root -silent | convert xwd:- "$2"
    kill $viewer' _ "$BUILD_DIR" "$shot"
echo "No display: ran spinview under Xvfb; screenshot saved to $shot"
