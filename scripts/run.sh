#!/bin/bash
# Builds spinview and runs it on the bundled sample. Without a display it
# runs under a private Xvfb, saves a screenshot of its window and prints
# the screenshot's path.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/setup.sh" run

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    cd "$BUILD_DIR/sample"
    exec "$BUILD_DIR/app/spinview"
fi

shot=$BUILD_DIR/spinview-screenshot.png
"$SPINVIEW_ROOT/tools/screenshot.sh" "$BUILD_DIR/app/spinview" "$BUILD_DIR/sample" "$shot"
echo "No display: ran spinview under Xvfb; screenshot of its window saved to $shot"
