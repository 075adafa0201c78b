#!/usr/bin/env bash
# Installs what is missing, builds the standalone application (only it: the plug-ins, the tests
# and the benchmarks are build.sh's and test.sh's) and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh

target=VornTarnelo_Standalone
app="build/VornTarnelo_artefacts/Release/Standalone/VORN TARNELO"

if ! bash scripts/build.sh --target "$target"; then
    if grep -qs '^TARNELO_BUILD_PLUGIN:BOOL=OFF' build/CMakeCache.txt; then
        echo "run: build/ is set up without the plug-in and the standalone application (TARNELO_BUILD_PLUGIN=OFF):" \
             "remove build/CMakeCache.txt or configure build/ with -DTARNELO_BUILD_PLUGIN=ON" >&2
    else
        echo "run: building the standalone application ($target) failed; the build's own messages above say why" >&2
    fi
    exit 1
fi
if [ ! -x "$app" ]; then
    echo "run: the build of $target succeeded but left no program at $root/$app" >&2
    exit 1
fi
echo "run: starting $app"
exec "$app" "$@"
