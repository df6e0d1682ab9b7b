#!/usr/bin/env bash
# Configures and builds the whole project into build/ (or $SKELVANE_BUILD_DIR), warnings as errors.
# SKELVANE_SANITIZE=address, thread or undefined builds everything with that sanitizer (default
# build dir build-address, build-thread or build-undefined). A build with nothing to do prints nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sanitize=${SKELVANE_SANITIZE:-}
build=${SKELVANE_BUILD_DIR:-$root/build${sanitize:+-$sanitize}}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKELVANE_WERROR=ON \
    -DSKELVANE_SANITIZE="$sanitize" >/dev/null
# The lines every build repeats (targets up to date, code generators checked) are dropped.
cmake --build "$build" -j "${SKELVANE_JOBS:-$(nproc)}" 2>&1 |
    { grep -v -E '^\[ *[0-9]+%\] (Built target|Automatic (MOC|UIC|RCC|MOC and UIC) for target)' || true; }
