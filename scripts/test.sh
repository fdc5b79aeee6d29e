#!/bin/bash
# Installs what is missing, builds spinview and runs every test.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/setup.sh" test

# Twice as many tests as processors: the end-to-end tests spend most of
# their time waiting for the program, and wait for states, not for time.
(cd "$SPINVIEW_ROOT" && ctest --preset default -j "$((2 * $(nproc)))")

# The unit and rendering tests again under the sanitizers, then each
# fuzzer for two minutes.
"$SPINVIEW_ROOT/scripts/test-sanitizers.sh"
"$SPINVIEW_ROOT/scripts/fuzz.sh"

# The Windows program and its tests, cross-built and run under Wine.
"$SPINVIEW_ROOT/scripts/test-win32.sh"

# The arm64 Linux program and its tests, cross-built and run under qemu-user.
"$SPINVIEW_ROOT/scripts/test-arm64.sh"
