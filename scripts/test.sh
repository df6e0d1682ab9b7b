#!/usr/bin/env bash
# Sets up, builds (warnings as errors) and runs every test. SKELVANE_SANITIZE=address (leaks
# included) or thread runs the same suite on a build made with that sanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
sanitize=${SKELVANE_SANITIZE:-}
build=${SKELVANE_BUILD_DIR:-$root/build${sanitize:+-$sanitize}}
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "${SKELVANE_JOBS:-$(nproc)}"
