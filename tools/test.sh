#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. With "asan", builds and runs them all
# under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer instead.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

preset=${1:-dev}
install_missing "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
# Tests on, whatever run.sh left in the cache.
cmake --preset "$preset" -S "$ROOT" -DWALLPAPER_BUILD_TESTS=ON >/dev/null
build_dir="$ROOT/build"
if [[ $preset == asan ]]; then
    build_dir="$ROOT/build-asan"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export LSAN_OPTIONS="suppressions=$ROOT/tools/sanitizers/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
cmake --build "$build_dir"
cd "$build_dir"
# The tests' own settings and data folders, fresh for each run.
rm -rf "$build_dir/tests/homes"
# As many at once as there are processors (TEST_JOBS to choose): each test has folders of its own
# and, where it needs one, its own X server and session bus.
ctest --output-on-failure --parallel "${TEST_JOBS:-$(nproc)}"
