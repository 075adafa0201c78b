#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing.
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config ccache libgtest-dev
          juce-modules-source juce-tools fonts-dejavu-core fontconfig-config xvfb xauth xdotool
          libxsimd-dev libexpat1-dev)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: every package is installed"
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "setup: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    sudo_cmd=(sudo)
fi

# A fresh machine often runs another package manager at boot (unattended upgrades): wait for its
# locks instead of failing at once, but not for ever. apt-get waits for the dpkg lock itself
# (DPkg::Lock::Timeout); apt-get update of Debian 12 gives up on the lists' lock at once whatever
# it is told, so it is tried again until the same time has passed.
lock_wait=${SETUP_LOCK_WAIT:-600}
apt_get=("${sudo_cmd[@]}" apt-get -o "DPkg::Lock::Timeout=$lock_wait")

apt_update() {
    local deadline=$((SECONDS + lock_wait)) out
    while ! out=$("${apt_get[@]}" update 2>&1); do
        if ! grep -qi "lock" <<<"$out" || [ "$SECONDS" -ge "$deadline" ]; then
            printf '%s\n' "$out" >&2
            return 1
        fi
        echo "setup: another package manager holds the package lists; waiting (at most $lock_wait s in all)"
        sleep 5
    done
    printf '%s\n' "$out"
}

echo "setup: installing ${missing[*]} (the JUCE sources pull in about 1.6 GB the first time)"
echo "setup: if another package manager is running, waiting at most $lock_wait s for it to finish"
if ! apt_update; then
    echo "setup: apt-get update failed, or another package manager kept its lock for $lock_wait s" >&2
    exit 1
fi
if ! DEBIAN_FRONTEND=noninteractive "${apt_get[@]}" install -y --no-install-recommends "${missing[@]}"; then
    echo "setup: installing ${missing[*]} failed, or another package manager kept its lock for $lock_wait s" >&2
    exit 1
fi
