#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Skelvane needs.
# Idempotent: the package lists are refreshed only when something is missing.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    qt6-base-dev libgl-dev
    libpcre2-dev
    libqscintilla2-qt6-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    librust-grep-searcher-dev librust-grep-regex-dev librust-grep-pcre2-dev librust-grep-matcher-dev
    fonts-dejavu-core fonts-liberation2
    xvfb xauth imagemagick
    ripgrep
)
# Debian's cargo only where no cargo is on the PATH already.
if ! command -v cargo >/dev/null 2>&1 && [ ! -x "$HOME/.cargo/bin/cargo" ]; then
    packages+=(cargo)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "setup: installing ${missing[*]} needs root or sudo" >&2
    exit 1
fi
echo "setup: installing ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
