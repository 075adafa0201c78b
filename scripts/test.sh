#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; then builds the instrument's own
# code and tests again with AddressSanitizer and UndefinedBehaviorSanitizer and runs those tests.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

run_tests() {
    # Tests that open windows need a display; xvfb-run gives them one, which must not reset
    # whenever its last client leaves while other test programs connect.
    if command -v xvfb-run >/dev/null && [ -z "${DISPLAY:-}" ]; then
        xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ctest --test-dir "$@" --output-on-failure -j "$(nproc)" --timeout 600
    else
        ctest --test-dir "$@" --output-on-failure -j "$(nproc)" --timeout 600
    fi
}

bash scripts/setup.sh
bash scripts/build.sh
run_tests build

echo "test: the instrument's own code and tests again, under AddressSanitizer and UndefinedBehaviorSanitizer"
bash scripts/build.sh --sanitize
# The loudness survey renders every factory preset for seconds on end, over four minutes of the
# stage under the sanitizers, for code that every preset's shorter render there runs as well.
sanitizer_leaves_out='^FactoryPresetsRender\.LoudnessLiesWithinSixDecibelsOfTheMedian$'
ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
LSAN_OPTIONS=suppressions="$root/scripts/lsan.supp":print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1 \
    run_tests build-asan -E "$sanitizer_leaves_out"
