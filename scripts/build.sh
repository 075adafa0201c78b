#!/usr/bin/env bash
# Configures and builds every target (Release) into build/. Extra arguments go to cmake --build.
#   --sanitize (first argument): the instrument's own code and its tests with AddressSanitizer and
#   UndefinedBehaviorSanitizer into build-asan/ instead (JUCE uninstrumented, no plug-in, no benchmarks).
#   --thread-sanitize (first argument): the instrument's own code, the JUCE modules where threads meet
#   and the host suites' programs with ThreadSanitizer into build-tsan/ instead; `ctest --test-dir
#   build-tsan` then runs every test named Host* (scripts/test.sh shows the TSAN_OPTIONS it runs them with).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

export CCACHE_BASEDIR="$root"
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
# The sanitizer builds carry debug information, for which ccache would key every object on the
# folder it was built in: a clone in another folder (CI's) then finds nothing of this one's.
export CCACHE_NOHASHDIR=1

folder=build
options=(-DCMAKE_BUILD_TYPE=Release)
if [ "${1:-}" = "--sanitize" ]; then
    shift
    folder=build-asan
    options+=(-DTARNELO_SANITIZE=ON -DTARNELO_BUILD_PLUGIN=OFF -DTARNELO_BUILD_BENCH=OFF)
elif [ "${1:-}" = "--thread-sanitize" ]; then
    shift
    folder=build-tsan
    options+=(-DTARNELO_THREAD_SANITIZE=ON -DTARNELO_BUILD_PLUGIN=OFF -DTARNELO_BUILD_BENCH=OFF)
fi

jobs=$(nproc)
cmake -S . -B "$folder" -G Ninja "${options[@]}"
cmake --build "$folder" -j "$jobs" "$@"
