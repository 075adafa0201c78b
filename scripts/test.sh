#!/usr/bin/env bash
# Installs what is missing and runs every test once, built with AddressSanitizer and
# UndefinedBehaviorSanitizer; before that it builds what ships (plug-ins, standalone, benchmarks)
# and runs there what only the shipped build can show; after it, the host suites once more built
# with ThreadSanitizer. (`bash scripts/build.sh` and `ctest --test-dir build` run every test in the
# shipped build; `bash scripts/test.sh --thread-sanitize` runs only the last stage.)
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

# The host suites (the processor's and the editor's tests of host calls) built with
# ThreadSanitizer: any report (a data race, a lock-order inversion, ...) fails the run, after every
# test has run.
thread_sanitized_host_suites() {
    echo "test: the host suites, built with ThreadSanitizer"
    bash scripts/build.sh --thread-sanitize
    TSAN_OPTIONS=halt_on_error=0:exitcode=66:second_deadlock_stack=1:history_size=4 \
        run_tests build-tsan
}

bash scripts/setup.sh --test-locale

if [ "${1:-}" = "--thread-sanitize" ]; then
    thread_sanitized_host_suites
    exit 0
fi

# The shipped build and its own tests: the plug-ins in the validator, the standalone's window (also
# with hostile files where it reads XML as it starts, driven as a user drives it, and its place from
# one start to the next under two window managers), the engine's suite once more with every unit
# on its plain path, the fast paths against the plain ones as the shipped code computes them, the
# loudness survey over every factory preset, and how long the message thread's turns last while a
# host calls back to back (the sanitizers' builds run too slowly for its bounds).
bash scripts/build.sh --target VornTarnelo_All plugin_validator benchmarks tests_engine tests_sound tests_standalone tests_editor
run_tests build -R '^(plain\.|EveryUnit/FastMatchesPlain\.|PluginValidator\.|Standalone(Window|HostileFiles)Check$|StandaloneKeys\.|StandaloneWindowPlace\.|FactoryPresetsRender\.LoudnessLiesWithinSixDecibelsOfTheMedian$|HostFlood\.)'

echo "test: every test, built with AddressSanitizer and UndefinedBehaviorSanitizer"
bash scripts/build.sh --sanitize
ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
LSAN_OPTIONS=suppressions="$root/scripts/lsan.supp":print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1 \
    run_tests build-asan

thread_sanitized_host_suites
