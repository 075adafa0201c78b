#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing.
#   --test-locale: also generates the locale the tests switch to (the test command asks for it;
#   the start command leaves the system's locales alone).
set -euo pipefail

# twm ends at once when a font it asks for is missing, and its package pulls in no fonts:
# xfonts-base holds X's base fonts, "fixed" among them (the one the tests' twm asks for).
# openbox is the second window manager the standalone's window is tested under.
packages=(build-essential cmake ninja-build pkg-config ccache libgtest-dev
          juce-modules-source juce-tools fonts-dejavu-core fontconfig-config xvfb xauth xdotool twm
          openbox xfonts-base libxsimd-dev libexpat1-dev)

# Tests switch the process to this comma-decimal locale, as hosts that take the user's locale do.
test_locale="de_DE.UTF-8"
want_test_locale=false
if [ "${1:-}" = "--test-locale" ]; then
    want_test_locale=true
    packages+=(locales)
fi
has_test_locale() { locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; }
test_locale_ready() { ! $want_test_locale || has_test_locale; }

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ] && test_locale_ready; then
    if $want_test_locale; then
        echo "setup: every package and the locale $test_locale are installed"
    else
        echo "setup: every package is installed"
    fi
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    needed="${missing[*]}"
    test_locale_ready || needed="${needed:+$needed and }the locale $test_locale"
    command -v sudo >/dev/null || { echo "setup: need root or sudo to install $needed" >&2; exit 1; }
    sudo_cmd=(sudo)
fi

make_test_locale() {
    test_locale_ready && return 0
    echo "setup: generating the locale $test_locale"
    # locale-gen builds every locale that /etc/locale.gen names, so it is named there rather than
    # built on its own (a later locale-gen would drop it).
    if grep -q '^# *de_DE\.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
        "${sudo_cmd[@]}" sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    elif ! grep -q '^de_DE\.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
        echo "de_DE.UTF-8 UTF-8" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
    fi
    "${sudo_cmd[@]}" env PATH="/usr/sbin:/sbin:$PATH" locale-gen
    has_test_locale || { echo "setup: the locale $test_locale could not be generated" >&2; return 1; }
}

if [ ${#missing[@]} -eq 0 ]; then
    make_test_locale
    exit $?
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
make_test_locale
