#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and the sanitizers and runs each for a fixed time,
# starting from the seed corpus in tests/fuzz/corpus. The targets run side by side, as many at once
# as there are processors (FUZZ_JOBS to choose), each for the whole time given.
# Usage: bash tools/fuzz.sh [SECONDS-EACH]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

seconds=${1:-60}
at_once=${FUZZ_JOBS:-$(nproc)}
install_missing "${RUN_PACKAGES[@]}" clang libclang-rt-14-dev libglib2.0-dev
cmake --preset fuzz -S "$ROOT" >/dev/null
targets=(fuzz_prices fuzz_productname fuzz_composition fuzz_pngdecoder fuzz_pngencoder fuzz_literals fuzz_hardware
    fuzz_sheet fuzz_xlsxparts fuzz_filenames fuzz_picture fuzz_pricecard)
cmake --build "$ROOT/build-fuzz" --target "${targets[@]}"

export LSAN_OPTIONS="suppressions=$ROOT/tools/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Runs one target; its output goes to build-fuzz/TARGET.log and its exit status to TARGET.status.
fuzz() {
    local target=$1 leaks=1 status=0 scratch
    # The composition draws text through Qt and fontconfig, whose allocations the fast unwinder
    # cannot follow into system libraries; its leaks are checked by the sanitizer test run, which
    # composes hundreds of wallpapers in one process (tst_faults), so here it looks for memory
    # errors and undefined behaviour only.
    if [[ $target == fuzz_composition ]]; then
        leaks=0
    fi
    # New inputs go to a scratch corpus; the seeds in the repository stay as they are.
    scratch=$(mktemp -d)
    ASAN_OPTIONS=detect_leaks=$leaks "$ROOT/build-fuzz/tests/fuzz/$target" -max_total_time="$seconds" \
        -rss_limit_mb=4096 -timeout=10 -print_final_stats=1 -artifact_prefix="$ROOT/build-fuzz/$target-" \
        "$scratch" "$ROOT/tests/fuzz/corpus/$target" >"$ROOT/build-fuzz/$target.log" 2>&1 || status=$?
    rm -rf "$scratch"
    echo "$status" >"$ROOT/build-fuzz/$target.status"
}

echo "== ${#targets[@]} targets, ${seconds}s each, $at_once at once"
running=0
for target in "${targets[@]}"; do
    rm -f "$ROOT/build-fuzz/$target.status"
    if ((running >= at_once)); then
        wait -n || true
        running=$((running - 1))
    fi
    fuzz "$target" &
    running=$((running + 1))
done
wait

# Said in the targets' order, whichever ended first; every fault found is shown, not only the first.
failed=0
for target in "${targets[@]}"; do
    log="$ROOT/build-fuzz/$target.log"
    status=$(cat "$ROOT/build-fuzz/$target.status" 2>/dev/null || echo 1)
    echo "== $target"
    grep -E '^(stat::number_of_executed_units|stat::new_units_added|stat::peak_rss_mb|INFO: seed corpus)' "$log" || true
    if ((status != 0)); then
        grep -E -A30 '^==[0-9]+==ERROR' "$log" >&2 || tail -40 "$log" >&2
        echo "$target found a fault (exit $status); the input is in build-fuzz/" >&2
        if ((failed == 0)); then
            failed=$status
        fi
    fi
done
exit "$failed"
