#!/bin/bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/ and runs each one, in parallel,
# on a copy of its seed corpus. Any crash, leak, timeout or running out of
# memory fails the run; the input that did it is left in build-fuzz/artifacts.
#
#   scripts/fuzz.sh              two minutes per target (what CI runs)
#   scripts/fuzz.sh --long       an hour per target
#   scripts/fuzz.sh SECONDS      any other duration
#
# Set FUZZ_TARGETS to run only some of them, e.g. FUZZ_TARGETS=fuzz_mesh;
# by default every target the build makes.
set -euo pipefail

SPINVIEW_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
FUZZ_BUILD=$SPINVIEW_ROOT/build-fuzz  # the preset's
FUZZ_DIR=$SPINVIEW_ROOT/fuzz

seconds=120
case "${1:-}" in
    "") ;;
    --long) seconds=3600 ;;
    *[!0-9]*) echo "usage: $0 [--long | SECONDS]" >&2; exit 2 ;;
    *) seconds=$1 ;;
esac
cd "$SPINVIEW_ROOT"
cmake --preset fuzzing >/dev/null
cmake --build --preset fuzzing -j "$(nproc)"
if [ -n "${FUZZ_TARGETS:-}" ]; then
    read -r -a targets <<<"$FUZZ_TARGETS"
else
    targets=()
    for program in "$FUZZ_BUILD"/fuzz/fuzz_*; do targets+=("$(basename "$program")"); done
fi

# run_target NAME: fuzzes one target; its log is build-fuzz/NAME.log.
run_target() {
    local name=$1 format=${1#fuzz_}
    local corpus=$FUZZ_BUILD/corpus/$name artifacts=$FUZZ_BUILD/artifacts/$name
    mkdir -p "$corpus" "$artifacts"
    "$FUZZ_BUILD/fuzz/$name" "$corpus" "$FUZZ_DIR/corpus/$format" \
        -dict="$FUZZ_DIR/$format.dict" -max_total_time="$seconds" \
        -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$artifacts/" >"$FUZZ_BUILD/$name.log" 2>&1
}

pids=()
for name in "${targets[@]}"; do
    run_target "$name" &
    pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
    if wait "${pids[$i]}"; then
        echo "${targets[$i]}: $(grep -E '^#[0-9]+.*DONE' "$FUZZ_BUILD/${targets[$i]}.log" | tail -n1)"
    else
        status=1
        echo "${targets[$i]} FAILED; the end of its log:" >&2
        tail -n 40 "$FUZZ_BUILD/${targets[$i]}.log" >&2
    fi
done
exit $status
