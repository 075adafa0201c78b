#!/usr/bin/env bash
# Installs what is missing, builds the instrument and starts the standalone application.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh
bash scripts/build.sh

app="build/VornTarnelo_artefacts/Release/Standalone/VORN TARNELO"
if [ ! -x "$app" ]; then
    echo "run: the build finished, but this version has no standalone application yet" >&2
    exit 0
fi
echo "run: starting $app"
exec "$app" "$@"
